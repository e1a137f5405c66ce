#pragma once

#include "KivoraPlatform/Cloud/CloudAccountStatus.h"
#include "KivoraPlatform/Cloud/CloudDatabase.h"
#include "KivoraPlatform/Cloud/CloudPush.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "KivoraPlatform/Cloud/CloudShareMetadata.h"
#include "KivoraPlatform/Cloud/CloudShareParticipant.h"

#include <QCoroTask>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace kivora {

class CloudPushWatcher;
class CloudSession;
class UserDefaults;

/// The program's cloud container as one account sees it, in one process: the account's
/// status and identity, its private and shared databases, share links and participants,
/// and the silent pushes of its subscriptions.
///
/// Every process on the same cloud folder sees the same cloud; several containers (of
/// several accounts) may share a folder in one process. Operations are coroutines that
/// never make the calling thread wait for another process (reads and modifications of
/// records may run at once on it, everything that may wait runs on the container's worker
/// thread; see CloudSession) and resume on it; failures are thrown as CloudError. The container lives on the thread that
/// made it, where its signals are emitted. How to await the operations: see CloudDatabase.
///
/// Accounts: the stand-in knows an account once a container of it has made its first call,
/// or once another account looked it up by a user record name of the form the containers
/// make. It gives no protection between accounts or between the users of this computer:
/// any process that can open the folder can act as any account.
class CloudContainer : public QObject {
    Q_OBJECT

public:
    static constexpr const char *folderSettingKey = "cloud.folder";
    static constexpr const char *accountSettingKey = "cloud.account";

    /// "cloud.folder", or $XDG_DATA_HOME/Kivora-Cloud when it is not set.
    static QString folderFromSettings(UserDefaults &settings);
    /// "cloud.account"; made ("_" and 32 hex digits) and stored when it is not set.
    static QString accountFromSettings(UserDefaults &settings);
    /// The container of the settings' folder and account; it follows later changes of
    /// "cloud.account", emitting accountChanged.
    static std::unique_ptr<CloudContainer> fromSettings(UserDefaults &settings, QObject *parent = nullptr);

    CloudContainer(const QString &folder, const QString &account, QObject *parent = nullptr);
    ~CloudContainer() override;

    QString containerIdentifier() const;
    QString folder() const;

    CloudDatabase privateDatabase() const;
    CloudDatabase sharedDatabase() const;

    QCoro::Task<CloudAccountStatus> accountStatus();
    /// The account's user record name; NotAuthenticated (9) unless it is available.
    QCoro::Task<QString> userRecordName();
    /// The account's user record name when it is available, else none: the status and the
    /// name in one operation (of the account-status kind).
    QCoro::Task<std::optional<QString>> availableUserRecordName();
    /// A token equal only for the same account; none unless the account is available.
    QCoro::Task<std::optional<QByteArray>> identityToken();
    /// Gives the account an e-mail address, by which participant look-ups find it.
    QCoro::Task<void> setEmailAddress(QString email);

    /// The participant for an e-mail address; without a user record name when no account has it.
    QCoro::Task<CloudShareParticipant> fetchShareParticipant(QString emailAddress);
    /// The participant for a user record name; UnknownItem (11) when there is no such user.
    QCoro::Task<CloudShareParticipant> fetchShareParticipantForUser(QString userRecordName);
    /// What a share URL offers this account; UnknownItem (11) for a URL of no share, or of a
    /// share that does not list the account.
    QCoro::Task<CloudShareMetadata> fetchShareMetadata(QUrl url);
    /// Accepts the share the metadata's URL names; its zone then appears in the shared database.
    QCoro::Task<CloudShare> acceptShare(CloudShareMetadata metadata);

    /// Whether pushes made from now on reach pushReceived.
    bool isWatchingPushes() const;
    /// Completes once every push and account-status change committed (by any container, in
    /// any process) before the call has been emitted here: the barrier for tests that wait
    /// for another process's change, or make sure none came, without sleeping.
    QCoro::Task<void> deliverPendingPushes();

    /// After an operation failed with a damaged store (CloudError::isDamagedStore()): moves
    /// the damaged database file aside in the cloud folder (renamed, never deleted) and
    /// starts a new, empty cloud there; gives the path the damaged file now has. Other
    /// processes on the folder fail with NetworkUnavailable (3) until they start again.
    /// Fails, and moves nothing, when the database is not damaged.
    QCoro::Task<QString> setAsideDamagedStore();

signals:
    /// A subscription of the account saw a change made by another process.
    void pushReceived(const kivora::CloudPush &push);
    /// The account changed, or its status did.
    void accountChanged();
    /// The push watch has begun. Emitted from the event loop, never inside the constructor,
    /// so a slot connected right after construction always gets it.
    void watchingPushes();

private:
    void switchAccount(const QString &account);

    std::shared_ptr<CloudSession> m_session;
    QString m_folder;
    CloudPushWatcher *m_pushWatcher = nullptr;
};

} // namespace kivora
