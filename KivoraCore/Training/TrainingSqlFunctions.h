#pragma once

#include "KivoraCore/Database/SqlValue.h"
#include "KivoraCore/Wallet/LedgerBinding.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace kivora {
class Database;
namespace Crypto {
class HmacSha256Signer;
}
}

/// The SQL functions of a training database connection.
///
/// `familyRequired()` gives the integer 1 or 0. `walletSignature(value)` gives the
/// HMAC-SHA256 of a blob, or of a text's UTF-8 bytes, under the signing key as a 32-byte
/// blob; for NULL, an integer or a real, and for everything when there is no key, it gives
/// an empty blob (never NULL). `ledgerOwner()` gives the binding's owner as text, NULL
/// without a binding; `ledgerRecorded()` gives 1 when the keyring records the ledger as
/// signed, else 0. All only use the values captured when they were installed.
/// `walletSignature` signs anything it is given, so it is refused in triggers, views and the
/// other schema objects of the file: a trigger a child adds with the sqlite3 tool runs inside
/// the program's connection when the program next writes, and would sign edited rows.
namespace kivora::TrainingSqlFunctions {

/// Registers the functions on `database` as deterministic.
void install(Database &database, bool familyRequired, const std::optional<QByteArray> &signingKey,
             const std::optional<LedgerBinding> &binding = std::nullopt);

/// What `walletSignature` gives for a value of kind `type` whose text or blob bytes are
/// `bytes`, with `signer` (none without a key). The signer of a connection is keyed once,
/// since every row the ledger reads or writes is signed (opening a wallet signs each row twice).
QByteArray walletSignature(Crypto::HmacSha256Signer *signer, SqlValue::Type type, QByteArrayView bytes);

} // namespace kivora::TrainingSqlFunctions
