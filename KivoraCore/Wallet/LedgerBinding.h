#pragma once

#include <QString>

namespace kivora {

/// Which ledger a training database holds, as this computer's keyring knows it.
///
/// `owner` names the ledger on this computer (its database file): the ledger's seal and
/// the rules' seal are signed over it, so a ledger copied into another child's database
/// does not verify there. `recorded` says that the keyring already holds the record of
/// this ledger having been signed: from then on a database that lost its signing (its
/// migrations, column, trigger, seal, or the whole file) is damage and is never signed
/// again wholesale. The record lives beside the ledger key, out of reach of anyone who
/// only edits the database.
struct LedgerBinding {
    QString owner;
    bool recorded = false;
};

} // namespace kivora
