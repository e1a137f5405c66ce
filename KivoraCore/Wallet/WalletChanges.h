#pragma once

#include <QObject>
#include <QString>

namespace kivora {

/// Tells whoever shows a wallet that its ledger gained an event: a round's award, a
/// purchase, a parent's booking on this computer or a command from the family. Announced
/// once the event's transaction committed, on the thread that committed it; receivers on
/// the GUI thread are reached through their event loop. Thread-safe.
class WalletChanges : public QObject {
    Q_OBJECT

public:
    static WalletChanges &shared();

    /// The training database at `databasePath` stored a new wallet event.
    static void announce(const QString &databasePath);

signals:
    void changed(const QString &databasePath);

private:
    WalletChanges() = default;
};

} // namespace kivora
