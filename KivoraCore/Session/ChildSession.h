#pragma once

#include "KivoraCore/FamilyCloud/FamilyStatus.h"
#include "KivoraCore/Household/MacAssignment.h"
#include "KivoraCore/Profiles/ChildProfile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoroTask>

#include <memory>
#include <functional>
#include <optional>

namespace kivora {

class ChildProfiles;
class DeviceHealth;
class FamilyPairing;

/// Who is using this computer: the published child profiles, the signed-in child, the
/// children whose wallet failed its check in this run, and the last problem text of the
/// child home. One instance per program (`shared()`), confined to the GUI thread.
///
/// Every sign-in, refused sign-in and sign-out is written to the activity journal; a sign-in
/// whose line cannot be written does not happen.
class ChildSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid loginSession READ loginSession NOTIFY loginSessionChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool testing READ testing CONSTANT)
    Q_PROPERTY(QStringList householdProblems READ householdProblems NOTIFY householdProblemsChanged)

public:
    /// The step of the start that failed, which decides what the child home offers.
    enum class StartProblem { none, dataFolder, keychain, profileStore };

    /// Launch argument of the isolated training test.
    static inline const QString testingArgument = QStringLiteral("--isolated-training-test");
    /// Name of the profile the isolated training test selects.
    static inline const QString testChildName = QStringLiteral("测试孩子");

    /// The program's session, started on first use (testing when the program was launched
    /// with `testingArgument`).
    static ChildSession &shared();

    /// Starts a session: opens the profile store of the data root (its own temporary folder
    /// when `testing`), or keeps the failure's text in `error`. Never throws.
    explicit ChildSession(bool testing, QObject *parent = nullptr);
    ~ChildSession() override;

    ChildProfiles *catalog() const { return m_catalog.get(); }
    const QList<ChildProfile> &profiles() const { return m_profiles; }
    QUuid loginSession() const { return m_loginSession; }
    const std::optional<ChildProfile> &loggedInProfile() const { return m_loggedInProfile; }
    const std::optional<QUuid> &selected() const { return m_selected; }
    const QSet<QUuid> &damagedWallets() const { return m_damagedWallets; }
    const QList<MacAssignment> &pending() const { return m_pending; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    const QHash<QUuid, QByteArray> &reported() const { return m_reported; }
    /// The problem lines of the last household sync, one per child that could not be brought
    /// in line ("<name>：<reason>"); empty when every child was.
    const QStringList &householdProblems() const { return m_householdProblems; }
    bool testing() const { return m_testing; }
    StartProblem startProblem() const { return m_startProblem; }

    /// Runs the start again when it opened no profile store (the keyring was unlocked or
    /// "profiles.json" mended meanwhile); nothing happens once a store is open. Never throws.
    void restart();

    /// Signs the child in with `pin` (any text for a profile without PIN); `detail` says how
    /// ("孩子 PIN", "单档案自动登录", "点选免 PIN 档案"). Throws one sentence for the user:
    /// "此档案目前无法登录。", the PIN check's error (after its refusal line), the errors of
    /// the wallet and clock checks, or "操作日志写入失败，请检查磁盘后重试。". When
    /// `stillWanted` says no once the PIN was checked (the PIN card ended meanwhile), it
    /// returns without a line and without signing in.
    QCoro::Task<> signIn(QUuid profileID, QString pin, QString detail, std::function<bool()> stillWanted = {});
    /// Writes the sign-out line of the signed-in child (if any) and clears the selection.
    /// Never throws.
    void signOut(const QString &reason);
    /// Publishes the store's profiles; signs out ("档案已不可用") when the selected profile
    /// is no longer available.
    void reloadProfiles();
    /// Samples the clocks of every available profile no family manages, which may freeze
    /// that child's learning awards for the day. A failure sets `error` to
    /// "无法检查「<name>」的设备时间：<text>" and the other profiles are still sampled.
    /// Never throws. (ChildSessionGuards.cpp)
    void checkDeviceClocks();
    /// Checks the local wallet of the child `profileID` unless it is already marked damaged:
    /// a ledger that fails the check adds the child to `damagedWallets`. Opening or checking
    /// failures (among them "请选择本机档案。" for a wallet a family manages) go to `error`.
    /// Never throws. (ChildSessionGuards.cpp)
    void checkWallet(const QUuid &profileID);
    /// Signs the selected child out with `reason` when its published profile has a child PIN;
    /// a child without PIN stays signed in. Never throws. (ChildSessionGuards.cpp)
    void signOutIfPINProtected(const QString &reason);
    /// After the computer's household link changed or was lost: closes every chat and board
    /// host (`householdLinkWillReset`), signs out a selected child of a family ("家庭账户已变化"),
    /// forgets the pending assignments and reported backups, makes every family profile
    /// unavailable and publishes the profiles again. A profile file that cannot be rewritten
    /// puts its error in `error` and skips the publishing. Never throws.
    /// (ChildSessionGuards.cpp)
    void resetHouseholdLink();
    /// Brings the local child profiles in line with this computer's household `assignments`
    /// (as the sync pass read them, in that order) and reports each child's state to the
    /// parents: profile availability, late wallets of children that left, linking or creating
    /// each assigned child's profile (or holding it in `pending` for the parent's choice), the
    /// parents' rules and commands, a clock sample, and the training backup uploaded through
    /// `service` when its digest differs from the last one in `reported`. `device` is this
    /// computer's installation id, `status` a copy of the pairing status. The run stops
    /// quietly when `pairingVersion()` no longer equals `version` (a newer pass or a re-binding
    /// began); it does nothing without a profile store or in testing mode.
    ///
    /// One child that cannot be brought in line (a record that does not decode, a command that
    /// always fails, a refused restore, a refused upload) does not stop the others: it is
    /// skipped with a problem line "<name>：<reason>", its data and its `reported` entry stay
    /// as they were, and the next child follows. A refused parent command is skipped alone
    /// (the rules and the other commands apply, the backup still goes) with its own line. The
    /// lines are returned and kept in `householdProblems`. Throws, ending the run, the profile
    /// file's write errors, every failure of a late wallet, every cloud error (CloudError: the
    /// account or the network) and a lost binding (InactiveDeviceBinding), which concern every
    /// child. The `unreadable` children (their assignment records do not decode) are neither
    /// assigned nor withdrawn: their profiles, wallets and board-game hosts stay as they were.
    /// (ChildSessionHousehold.cpp)
    QCoro::Task<QStringList> syncHousehold(QList<MacAssignment> assignments, QUuid device, FamilyStatus status,
                                           FamilyPairing &service, int version, std::function<int()> pairingVersion,
                                           QList<QUuid> unreadable = {});
    /// The device monitor the household sync takes its status reports from (not owned);
    /// `DeviceHealth::shared()` unless set.
    void setDeviceHealth(DeviceHealth *health) { m_deviceHealth = health; }

    /// The parent's restore of the local wallet of `profileID` (ChildProfiles::
    /// recoverLocalWallet); on success the child leaves `damagedWallets`. Throws
    /// PairingFailure "无法打开孩子档案。" without a profile store, and the restore's errors.
    /// (ChildSessionRepair.cpp)
    void repairWallet(const QUuid &profileID);

    /// Tells the views of `profileID`'s wallet that a parent changed it on this computer, so
    /// that the child's shop shows the new gifts, prices and orders at once.
    void announceWalletChange(const QUuid &profileID) { emit walletChanged(profileID); }

    void setError(const std::optional<QString> &error);
    void setSelected(const std::optional<QUuid> &selected);
    void setPending(const QList<MacAssignment> &pending);
    void setReported(const QHash<QUuid, QByteArray> &reported);
    void addDamagedWallet(const QUuid &profileID);
    void removeDamagedWallet(const QUuid &profileID);

signals:
    void profilesChanged();
    void loginSessionChanged();
    void loggedInProfileChanged();
    void selectedChanged();
    void damagedWalletsChanged();
    void pendingChanged();
    void errorChanged();
    void reportedChanged();
    void startProblemChanged();
    /// A parent changed the wallet or the reward rules of `profileID` on this computer.
    void walletChanged(const QUuid &profileID);
    /// The selection moved away from `previous`: its board-game tables must stop. Emitted
    /// first of the selection change's signals.
    void boardTablesShouldStop(const QUuid &previous);
    /// The selection changed: the reward player closes every library tab and stops viewing.
    void libraryTabsShouldClose();
    /// The household link is being reset: every chat session closes and every child's
    /// board-game host stops, before anything else of the reset happens.
    void householdLinkWillReset();
    /// The household sync read `assignments`: each child's board-game host takes the
    /// assignment that now matches it, or none; the hosts of the `unreadable` children (their
    /// assignment records do not decode) keep theirs.
    void householdAssignmentsRead(const QList<MacAssignment> &assignments, const QList<QUuid> &unreadable);
    /// The parents' settings of `assignment` were applied to the wallet of `profileID`: its
    /// board-game host takes the assignment and the reward player ends or refreshes the
    /// child's viewing.
    void householdChildApplied(const QUuid &profileID, const MacAssignment &assignment);
    /// A parent command reset this computer's parent PIN: the parent-access model reloads it.
    void parentPINReset();
    void householdProblemsChanged();

private:
    void start();
    QString dataRoot() const;
    void addTestChild();
    void setProfiles(const QList<ChildProfile> &profiles);
    /// Sets the signed-in profile, the selection (a new one gets a new login session) and
    /// the problem text together, and only then tells the observers, so that a view made
    /// on any of these signals sees the whole change.
    void changeSignIn(const std::optional<ChildProfile> &profile, const std::optional<QUuid> &selected,
                      const std::optional<QString> &error);
    /// The published profile of the selected child, if any.
    const ChildProfile *selectedProfile() const;
    /// The first available profile with `id` of the store's list.
    std::optional<ChildProfile> availableProfile(const QUuid &id) const;
    /// Checks the wallet of a profile no family manages and samples its clocks.
    void checkIndependentWallet(const ChildProfile &profile);
    /// Appends one line for the child; throws what the journal throws.
    void writeChildLine(const ChildProfile &profile, const QString &action, const QString &detail,
                        bool refusal) const;
    /// The household sync's late wallet of every linked profile whose child left this
    /// computer (neither assigned nor `unreadable`); false when the run must stop. The first
    /// failure is thrown, ending the run. (ChildSessionHousehold.cpp)
    QCoro::Task<bool> reportLateWallets(QList<MacAssignment> assignments, QList<QUuid> unreadable, QUuid device,
                                        FamilyPairing &service, int version, std::function<int()> pairingVersion);
    /// One assignment of the household sync; false when the run must stop. A parent command
    /// that was refused adds its line to `problems`.
    QCoro::Task<bool> syncAssignment(MacAssignment assignment, FamilyStatus status, FamilyPairing &service,
                                     int version, std::function<int()> pairingVersion, QStringList &problems);
    void setHouseholdProblems(const QStringList &problems);
    DeviceHealth &deviceHealth() const;

    std::unique_ptr<ChildProfiles> m_catalog;
    QList<ChildProfile> m_profiles;
    QUuid m_loginSession = QUuid::createUuid();
    std::optional<ChildProfile> m_loggedInProfile;
    std::optional<QUuid> m_selected;
    QSet<QUuid> m_damagedWallets;
    QList<MacAssignment> m_pending;
    std::optional<QString> m_error;
    QHash<QUuid, QByteArray> m_reported;
    StartProblem m_startProblem = StartProblem::none;
    QStringList m_householdProblems;
    DeviceHealth *m_deviceHealth = nullptr;
    const bool m_testing;
};

} // namespace kivora
