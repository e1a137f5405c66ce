/*
 * Turns calls on the container into work on one shared session, which pairs the store with the
 * account in force. Most operations hand `CloudSession::perform` a lambda that receives the store
 * and the caller; arguments are captured by value, because a lambda may run after the method that
 * made it has returned. The databases and the push watcher are given the same session, so an
 * account switch is made in one place. The watcher's signals leave as the container's own.
 */
#include "KivoraPlatform/Cloud/CloudContainer.h"

#include "KivoraPlatform/Cloud/CloudContainerIdentifier.h"
#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "KivoraPlatform/Cloud/CloudLogging.h"
#include "KivoraPlatform/Cloud/CloudPushWatcher.h"
#include "KivoraPlatform/Cloud/CloudSession.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

KIVORA_LOGGING_CATEGORY(lcCloud, "Cloud")

namespace kivora {

QString CloudContainer::folderFromSettings(UserDefaults &settings)
{
    const QString folder = settings.string(QString::fromLatin1(folderSettingKey));
    // An empty string counts as not set.
    if (!folder.isEmpty())
        return folder;
    return CloudFolder::defaultPath();
}

QString CloudContainer::accountFromSettings(UserDefaults &settings)
{
    const QString key = QString::fromLatin1(accountSettingKey);
    const QString account = settings.string(key);
    if (!account.isEmpty())
        return account;
    const QString made = QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128);
    // Stored before it is returned, so that later calls, and later runs on the same settings, find
    // this account instead of making another.
    settings.set(key, made);
    return made;
}

std::unique_ptr<CloudContainer> CloudContainer::fromSettings(UserDefaults &settings, QObject *parent)
{
    // Both settings are read here, but only the account is followed afterwards: a changed folder
    // takes effect in a container made later.
    auto container = std::make_unique<CloudContainer>(folderFromSettings(settings), accountFromSettings(settings), parent);
    CloudContainer *raw = container.get();
    // With the container as context object, the connection ends when the container is destroyed,
    // so `raw` cannot dangle. Clearing the key is followed too: accountFromSettings() then makes
    // and stores a new account, and the container switches to it.
    connect(&settings, &UserDefaults::changed, raw, [raw, &settings](const QString &key) {
        if (key == QLatin1String(accountSettingKey))
            raw->switchAccount(accountFromSettings(settings));
    });
    return container;
}

CloudContainer::CloudContainer(const QString &folder, const QString &account, QObject *parent)
    : QObject(parent), m_session(std::make_shared<CloudSession>(folder, account)), m_folder(folder)
{
    // The store makes the folder and the signal file on the worker; the watch starts there.
    m_pushWatcher = new CloudPushWatcher(m_session, QDir(folder).filePath(QString::fromLatin1(CloudStore::pushSignalFileName)), this);
    connect(m_pushWatcher, &CloudPushWatcher::pushReceived, this, &CloudContainer::pushReceived);
    // A changed status comes out as the same signal that switchAccount() emits, so a listener has
    // to ask for the status or name to learn which of the two happened.
    connect(m_pushWatcher, &CloudPushWatcher::accountStatusChanged, this, &CloudContainer::accountChanged);
    connect(m_pushWatcher, &CloudPushWatcher::watching, this, &CloudContainer::watchingPushes);
}

CloudContainer::~CloudContainer() = default;

QString CloudContainer::containerIdentifier() const
{
    return QString::fromLatin1(cloudContainerIdentifier);
}

QString CloudContainer::folder() const
{
    return m_folder;
}

CloudDatabase CloudContainer::privateDatabase() const
{
    return CloudDatabase(m_session, CloudDatabaseScope::Private);
}

CloudDatabase CloudContainer::sharedDatabase() const
{
    return CloudDatabase(m_session, CloudDatabaseScope::Shared);
}

bool CloudContainer::isWatchingPushes() const
{
    return m_pushWatcher->isWatching();
}

QCoro::Task<void> CloudContainer::deliverPendingPushes()
{
    return m_pushWatcher->catchUp();
}

QCoro::Task<QString> CloudContainer::setAsideDamagedStore()
{
    // Goes to the worker directly, not through `CloudSession::perform` as the store operations
    // below do.
    CloudWorkerCall<QString> setAside = m_session->worker().setAsideDamagedStore();
    co_return co_await setAside;
}

void CloudContainer::switchAccount(const QString &account)
{
    // A notification that brings the same account again ends here, without restarting the watcher
    // or emitting accountChanged.
    if (m_session->caller().account == account)
        return;
    // The order matters: the session must hold the new account before the watcher restarts on it,
    // and the signal comes last so that slots calling back into the container already act as the
    // new account.
    m_session->setAccount(account);
    m_pushWatcher->restart();
    emit accountChanged();
}

QCoro::Task<CloudAccountStatus> CloudContainer::accountStatus()
{
    return CloudSession::perform<CloudAccountStatus>(
        m_session, CloudOperation::AccountStatus,
        [](CloudStore &store, const CloudCaller &caller) { return store.accountStatus(caller.account); });
}

QCoro::Task<QString> CloudContainer::userRecordName()
{
    return CloudSession::perform<QString>(m_session, CloudOperation::AccountStatus,
                                          [](CloudStore &store, const CloudCaller &caller) {
                                              // Throws for an account that is not available, so
                                              // the name below is returned only for one that is.
                                              store.requireAvailable(caller.account);
                                              return caller.account;
                                          });
}

QCoro::Task<std::optional<QString>> CloudContainer::availableUserRecordName()
{
    return CloudSession::perform<std::optional<QString>>(
        m_session, CloudOperation::AccountStatus,
        [](CloudStore &store, const CloudCaller &caller) -> std::optional<QString> {
            // An unavailable account is an ordinary answer here, not an error as in
            // userRecordName(). Status and name come from the same `caller` in one operation, so a
            // switch of account in between cannot pair one account's status with another's name.
            if (store.accountStatus(caller.account) != CloudAccountStatus::Available)
                return std::nullopt;
            return caller.account;
        });
}

QCoro::Task<std::optional<QByteArray>> CloudContainer::identityToken()
{
    return CloudSession::perform<std::optional<QByteArray>>(
        m_session, CloudOperation::AccountStatus,
        [](CloudStore &store, const CloudCaller &caller) -> std::optional<QByteArray> {
            // Checked in the same operation as the token is read, for the same `caller`.
            if (store.accountStatus(caller.account) != CloudAccountStatus::Available)
                return std::nullopt;
            return store.identityToken(caller.account);
        });
}

QCoro::Task<void> CloudContainer::setEmailAddress(QString email)
{
    // A coroutine only to turn the store's answer into nothing; see CloudDatabase.cpp.
    QCoro::Task<bool> update = CloudSession::perform<bool>(
        m_session, CloudOperation::AccountStatus, [email](CloudStore &store, const CloudCaller &caller) {
            store.setEmailAddress(caller.account, email);
            return true;
        });
    // The value is dropped, but awaiting still matters: it rethrows a failure of the store to
    // whoever awaits this coroutine.
    co_await update;
}

QCoro::Task<CloudShareParticipant> CloudContainer::fetchShareParticipant(QString emailAddress)
{
    return CloudSession::perform<CloudShareParticipant>(
        m_session, CloudOperation::ParticipantLookup, [emailAddress](CloudStore &store, const CloudCaller &caller) {
            return store.participantForEmail(caller, emailAddress);
        });
}

QCoro::Task<CloudShareParticipant> CloudContainer::fetchShareParticipantForUser(QString userRecordName)
{
    return CloudSession::perform<CloudShareParticipant>(
        m_session, CloudOperation::ParticipantLookup, [userRecordName](CloudStore &store, const CloudCaller &caller) {
            return store.participantForUser(caller, userRecordName);
        });
}

QCoro::Task<CloudShareMetadata> CloudContainer::fetchShareMetadata(QUrl url)
{
    return CloudSession::perform<CloudShareMetadata>(
        m_session, CloudOperation::ShareMetadata,
        [url](CloudStore &store, const CloudCaller &caller) { return store.shareMetadata(caller, url); });
}

QCoro::Task<CloudShare> CloudContainer::acceptShare(CloudShareMetadata metadata)
{
    // Only the URL is taken from the metadata; its other fields, which may have gone stale since
    // they were fetched, have no influence on what is accepted.
    return CloudSession::perform<CloudShare>(
        m_session, CloudOperation::AcceptShare,
        [url = metadata.url](CloudStore &store, const CloudCaller &caller) { return store.acceptShare(caller, url); });
}

} // namespace kivora
