#pragma once

#include "KivoraCore/Household/ChildBackup.h"
#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Household/MacAssignment.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/ChildAvatar.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Profiles/ProfileListText.h"
#include "KivoraCore/Wallet/LedgerBinding.h"
#include "KivoraCore/Wallet/RewardReport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QThread;

namespace kivora {

class TrainingStore;

/// The single owner of this computer's child profiles and of their training databases.
///
/// It keeps the profile list equal to the last successfully written "profiles.json" in its
/// data folder, performs every change of a profile (find it by id, change a copy of the
/// list, rewrite the file only when the list differs) and opens each training database once,
/// on first use, keeping it open for its own lifetime. Failures are thrown as PairingFailure
/// sentences, or as the file, decoding and database errors they are; after any failure the
/// list and the file are as they were, except that a wrong child PIN still stores its count.
///
/// Confined to the thread that made it (the GUI thread); not observable itself: the child
/// session copies `profiles()` after each operation. The PIN operations are coroutines,
/// since each PIN derivation takes a quarter of a second off the GUI thread; the store
/// must outlive them.
class ChildProfiles {
public:
    static constexpr const char *fileName = "profiles.json";
    /// Name of the profile made for the database of the earlier single-child version.
    static inline const QString legacyProfileName = QStringLiteral("原有训练档案");

    /// Creates `folder` (with missing parents) and reads "profiles.json" from it. Without
    /// the file the list starts empty, gains the legacy profile (with `legacyScope`) when
    /// "training.sqlite" is there, and is written at once. `walletKey` signs every ledger;
    /// `familyRequired` keeps independent profiles from learning and opens every database in
    /// family-required mode. Throws folder, read, decoding and write errors.
    ChildProfiles(const QString &folder, const std::optional<QString> &legacyScope,
                  const std::optional<QByteArray> &walletKey, bool familyRequired);
    ~ChildProfiles();
    ChildProfiles(const ChildProfiles &) = delete;
    ChildProfiles &operator=(const ChildProfiles &) = delete;

    /// The current list, in the file's order.
    const QList<ChildProfile> &profiles() const { return m_profiles; }
    const QString &folder() const { return m_folder; }
    bool familyRequired() const { return m_familyRequired; }

    /// The training database of the profile, opened on first use. Throws "孩子档案不存在。"
    /// and opening errors.
    std::shared_ptr<TrainingStore> store(const QUuid &id);
    /// Opens the profile's database for `store` when it is not open yet, on the thread pool
    /// (opening migrates it), so the sync pass keeps the window drawing. Same failures as `store`.
    QCoro::Task<> openStoreOffThread(QUuid id);

    /// The database of `profile`, cached by file name (profiles that name the same file share
    /// it); a failed opening caches nothing. With a wallet report the family confirmed, a
    /// cached store is first reconciled with it and a new one is opened with it; without
    /// one, an independent profile's ledger gets the local check on opening. Throws opening
    /// and reconciliation errors.
    std::shared_ptr<TrainingStore> openStore(const ChildProfile &profile,
                                             const std::optional<RewardReport> &confirmedWallet);

    /// Appends a new independent profile named by the trimmed nickname. Throws
    /// "请填写孩子昵称。" for a nickname of nothing but white space.
    ChildProfile create(const QString &nickname);
    /// Renames an independent profile. Throws "请填写孩子昵称。", "孩子档案不存在。" and, for a
    /// linked profile, "请在家长端修改家庭档案。".
    void rename(const QUuid &id, const QString &nickname);
    /// Stores grade and both unlocks together; a linked profile also records which of them
    /// changed here, under new revisions. Throws "请选择小学一年级至六年级。",
    /// "孩子档案不存在。" and "此档案目前未分配给本机。".
    void setLearning(const LearningSettings &settings, const QUuid &id);
    /// Changes the grade alone (an equal grade changes nothing); a linked profile raises its
    /// grade revision. Throws "孩子档案不存在。", "此档案目前未分配给本机。" and
    /// "请选择小学一年级至六年级。".
    void setGrade(qint64 grade, const QUuid &id);
    /// Throws "孩子档案不存在。" and "此档案目前未分配给本机。".
    void setAvatar(const ChildAvatar &avatar, const QUuid &id);
    /// Makes each linked profile available exactly while one of `assignments` is for its
    /// family, child and generation and hands the child over to no other computer. A profile
    /// of an `unreadable` child (its assignment record does not decode) stays as it is.
    void restrict(const QList<MacAssignment> &assignments, const QList<QUuid> &unreadable = {});
    /// Whether the child may start learning under the reward rules in its database. Throws
    /// opening and read errors.
    bool canStartLearning(const QUuid &id);
    /// A parent repairs the wish-ticket ledger of an available independent profile of
    /// generation 0 (see TrainingStore::recoverLocalWallet). Throws
    /// "只能恢复这台电脑上的独立孩子账本。" for any other profile or a store that requires a
    /// family, and opening and recovery errors.
    void recoverLocalWallet(const QUuid &id);
    /// The first unlinked legacy profile that came from the pairing of `scope`.
    std::optional<QUuid> legacyCandidate(const std::optional<QString> &scope) const;

    /// Links this computer's profile of the assignment's household child: finds it (or
    /// adopts the independent profile `local` for a fresh generation-1 child, or makes a new
    /// one), restores the offered backup into a database of the child's new generation,
    /// keeps or drops the PIN, merges the learning-setting edits made here with the
    /// household's and stores the result at the end of the list (nothing is written when
    /// it did not change). Throws "请选择小学一年级至六年级。", "本机档案已关联。",
    /// "这份设备绑定已过期。", "请在家长端刷新设备，确认最新备份后再恢复。",
    /// "等待云端钱包备份，暂时无法接续。", the wallet's refusals of an adopted profile and
    /// database, import and write errors; the list and the file are then unchanged.
    ChildProfile apply(const MacAssignment &assignment, const std::optional<QUuid> &local = std::nullopt);
    /// `apply` for the sync pass: the child's database is opened (migrated, reconciled with
    /// the family's wallet) and the offered backup restored on the thread pool, so the window
    /// keeps drawing. Same results and failures as `apply`. When the list changed meanwhile,
    /// the assignment is applied again over the new list, its database open by then.
    QCoro::Task<ChildProfile> applyOffThread(MacAssignment assignment, std::optional<QUuid> local = std::nullopt);
    /// The backup that carries a linked profile to the household: its whole learning
    /// history with the wallet, PIN, avatar and edits. Throws "档案尚未完成关联。" for a
    /// profile never linked, "孩子档案不存在。" and database errors.
    ChildBackup snapshot(const ChildProfile &profile);
    /// The backup of `profile` around `history`, its store's whole learning history with the
    /// wallet read by the caller (for a read on the store's own worker). Throws
    /// "档案尚未完成关联。" for a profile never linked.
    static ChildBackup backup(const ChildProfile &profile, const TrainingHistory &history);

    /// Signs in with `pin`: a profile without PIN accepts any text. Throws "孩子档案不存在。",
    /// "此档案目前未分配给本机。", the lock-out sentence, "PIN 校验数据损坏。" and, once the
    /// failure has been stored, "孩子 PIN 不正确。".
    QCoro::Task<> login(QUuid id, QString pin);
    /// A parent (verified beforehand) sets the PIN of the profile `copy` shows. Throws
    /// "请输入 4–6 位数字 PIN。", "孩子档案不存在。" and, when the stored profile is no longer
    /// available or has another family or generation than `copy`, "孩子档案已变化。".
    QCoro::Task<> resetChildPIN(ChildProfile copy, QString pin);
    /// Replaces (or, without `newPIN`, removes) the PIN after checking `oldPIN` as login
    /// does. Throws what login throws, "请输入 4–6 位数字 PIN。", and "孩子档案已变化。" when
    /// the PIN was changed elsewhere meanwhile.
    QCoro::Task<> changePIN(QUuid id, QString oldPIN, std::optional<QString> newPIN);

private:
    using Stores = std::map<QString, std::shared_ptr<TrainingStore>>;

    void assertOwnThread() const;
    /// Reads the file, or makes the first list when there is none.
    void load(const std::optional<QString> &legacyScope);
    /// The only writer: the new list replaces the file atomically, then the current list.
    void write(const QList<ChildProfile> &profiles);
    /// Applies `change` to a copy of the profile `id` and writes the list when it differs.
    void modifyProfile(const QUuid &id, const std::function<void(ChildProfile &)> &change);
    /// The first profile with `id`; throws "孩子档案不存在。".
    const ChildProfile &existingProfile(const QUuid &id) const;
    const ChildProfile *findProfile(const QUuid &id) const;
    /// Checks `pin` against the profile and stores the outcome; gives the verifier it
    /// matched (nothing for a profile without PIN).
    QCoro::Task<std::optional<PINVerifier>> checkPIN(QUuid id, QString pin);
    /// What `apply` does, decided from the list before any database is touched.
    struct LinkPlan {
        /// The linked profile before the household's settings are merged in.
        ChildProfile work;
        /// This computer's profile of the child as it was, if any.
        std::optional<ChildProfile> existing;
        /// The wallet report the family confirmed, which the database is reconciled with.
        std::optional<RewardReport> confirmedWallet;
        /// The offered backup's history, restored into the database of the new generation.
        std::optional<TrainingHistory> restoredHistory;
    };

    /// Checks the assignment against the list and plans its link; throws what `apply` throws
    /// before touching a database (an adopted profile's ledger check aside).
    LinkPlan planLink(const MacAssignment &assignment, const std::optional<QUuid> &local);
    /// The plan's database work on this thread.
    void openForLink(const LinkPlan &plan);
    /// The plan's database work on the thread pool; the store is cached here afterwards.
    QCoro::Task<> openForLinkOffThread(LinkPlan plan);
    /// Merges the household's settings into the planned profile and stores it.
    ChildProfile finishLink(LinkPlan plan, const MacAssignment &assignment);
    /// The base profile `apply` works on when the child has none here yet.
    ChildProfile adoptedOrNewProfile(const MacAssignment &assignment, const std::optional<QUuid> &local);
    /// Plans the restore of the assignment's backup into the database of the child's new generation.
    void planRestore(LinkPlan &plan, const MacAssignment &assignment);
    /// The database file `file` in the folder; throws "无法打开孩子档案。" for a name that is
    /// not a plain file name.
    QString storePath(const QString &file) const;
    /// Whether opening the database of `profile` runs the local ledger check.
    bool checksLocalWalletOnOpening(const ChildProfile &profile, bool confirmedWallet) const;
    /// The keyring's record of the ledger at `path`, when ledgers are signed here.
    std::optional<LedgerBinding> ledgerBinding(const QString &file, const QString &path) const;
    /// Caches a store opened for `file`, recording its ledger as signed when the keyring did not yet.
    void keepOpenStore(const QString &file, const QString &path, const std::shared_ptr<TrainingStore> &store,
                       const std::optional<LedgerBinding> &binding);
    /// Installs `verifier` (nothing removes the PIN) and forgets the failures.
    void setPINVerifier(const std::optional<PINVerifier> &verifier, const QUuid &id);

    QList<ChildProfile> m_profiles;
    ProfileListText m_listText;
    /// Counts the list's writes, so a coroutine tells whether the list changed while it waited.
    quint64 m_writes = 0;
    bool m_familyRequired;
    std::optional<QByteArray> m_walletKey;
    Stores m_openStores;
    QString m_folder;
    QThread *m_thread;
};

} // namespace kivora
