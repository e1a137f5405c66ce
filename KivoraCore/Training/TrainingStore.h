#pragma once

#include "KivoraCore/Database/DatabaseQueue.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/RewardReport.h"
#include "KivoraCore/Wallet/RewardRules.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace kivora {

/// One child's training database: everything the child does and earns, behind one serial
/// database queue. Shared by reference (hold it in a std::shared_ptr); it keeps no state
/// besides the queue.
///
/// Every operation runs as one read or one write transaction on the queue and returns when
/// it has finished; a thrown error leaves the database as it was before the operation.
class TrainingStore final {
public:
    /// Opens (creating) the database at `path`:
    /// 1. every connection gets `familyRequired()` and `walletSignature(data)`, the latter
    ///    signing with `signingKey` (32 bytes) or giving empty blobs without one;
    /// 2. the fourteen migrations that are missing are applied in order;
    /// 3. with `confirmedWallet` and a key, the ledger is reconciled with that report;
    /// 4. with `checkLocalWallet`, the local ledger check runs (a failing row marks the
    ///    wallet damaged instead of failing the opening); otherwise, with a key, the whole
    ///    ledger is verified and a row that fails makes the opening throw
    ///    WalletIntegrityFailure.
    /// Throws what any step throws; PairingFailure "设备账本密钥损坏。" for a key that is not
    /// 32 bytes long.
    TrainingStore(const QString &path, const std::optional<QByteArray> &signingKey, bool familyRequired,
                  const std::optional<RewardReport> &confirmedWallet, bool checkLocalWallet = false);
    ~TrainingStore();
    TrainingStore(const TrainingStore &) = delete;
    TrainingStore &operator=(const TrainingStore &) = delete;

    /// The queue every read and write of the database goes through.
    DatabaseQueue &queue() const { return *m_queue; }

    /// Installs the two SQL functions on a new connection.
    static void prepareConnection(Database &database, bool familyRequired,
                                  const std::optional<QByteArray> &signingKey);

    /// One write transaction: brings the ledger into agreement with the wallet report the
    /// family confirmed, at `now` (see WalletLedger::checkAgainstCloud).
    void checkWalletAgainstCloud(const RewardReport &report, Date now);
    /// One write transaction: the local ledger check of a wallet no family manages; true
    /// when the ledger is intact (see WalletLedger::checkLocalWallet).
    bool isLocalWalletIntact();
    /// One read: the reward rules in force.
    RewardRules appliedRules();
    /// One write transaction: stores the gift the child chose as wish target.
    void setWish(const QUuid &gift);

private:
    /// Reads the whole ledger with its signature check; the events are dropped.
    void verifyLedgerOnOpen();

    std::unique_ptr<DatabaseQueue> m_queue;
};

} // namespace kivora
