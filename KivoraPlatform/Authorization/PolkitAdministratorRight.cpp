/*
 * Asks polkit whether this process may use the administrator action and turns the reply into one
 * `Answer`. `request` sends the check and suspends until the reply comes, while `m_pending` marks
 * the check as running. `cancel` flags that check as withdrawn, asks polkit to drop it and frees
 * `m_pending` at once. The coroutine and the object share the `Check`, so the coroutine can still
 * read the flag after the object is gone.
 */
#include "KivoraPlatform/Authorization/PolkitAdministratorRight.h"

#include "KivoraPlatform/Authorization/ProcessSubject.h"
#include "KivoraPlatform/DBus/DBusReply.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>

#include <limits>

KIVORA_LOGGING_CATEGORY(lcAdministratorRight, "AdministratorRight")

namespace kivora {

namespace {

const QString polkitService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString authorityPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString authorityInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
const QString polkitCancelledError = QStringLiteral("org.freedesktop.PolicyKit1.Error.Cancelled");
// Without this flag polkit would not prompt; it would only report that authentication is needed.
constexpr quint32 allowUserInteraction = 0x1;
// The person may take their time with the password: the call never times out by itself.
constexpr int waitForever = std::numeric_limits<int>::max();

/// polkit's answer (bba{ss}): authorized, a challenge would be needed, details.
struct PolkitResult {
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
};

PolkitResult readPolkitResult(const QDBusMessage &reply)
{
    PolkitResult result;
    const QDBusArgument argument = DBusReply::firstArgument(reply).value<QDBusArgument>();
    // The fields must be read in the order of the signature, inside the structure.
    argument.beginStructure();
    argument >> result.authorized >> result.challenge >> result.details;
    argument.endStructure();
    return result;
}

AdministratorRight::Answer answerOf(const QDBusMessage &reply)
{
    using Answer = AdministratorRight::Answer;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (reply.errorName() == polkitCancelledError)
            return Answer::cancelled;
        qCWarning(lcAdministratorRight) << "No administrator check:" << reply.errorName() << reply.errorMessage();
        return Answer::unavailable;
    }
    const PolkitResult result = readPolkitResult(reply);
    if (result.authorized)
        return Answer::granted;
    // Looked at before `challenge`, so that a dismissed prompt answers `cancelled` whatever the
    // challenge flag says.
    if (result.details.value(QStringLiteral("polkit.dismissed")) == QStringLiteral("true"))
        return Answer::cancelled;
    // Interaction was allowed, so a challenge that is still open means that nobody could be asked.
    if (result.challenge) {
        qCWarning(lcAdministratorRight) << "No authentication agent to ask for the administrator's password";
        return Answer::unavailable;
    }
    return Answer::refused;
}

QString newCancellationId()
{
    // The counter is shared by all objects of the process, so ids do not repeat: process 4242 gets
    // "kivora-4242-1", then "kivora-4242-2".
    static quint64 counter = 0;
    return QStringLiteral("kivora-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

} // namespace

QString PolkitAdministratorRight::configuredActionId(const UserDefaults &defaults)
{
    // A setting that is absent or holds only spaces falls back to the default action.
    const QString configured = defaults.optionalString(actionSettingKey).value_or(QString()).trimmed();
    return configured.isEmpty() ? defaultActionId : configured;
}

PolkitAdministratorRight::PolkitAdministratorRight(const QDBusConnection &systemBus, QString actionId)
    : m_bus(systemBus)
    , m_actionId(std::move(actionId))
{
    // QtDBus can only marshal the details map of the call once its type is registered.
    qDBusRegisterMetaType<QMap<QString, QString>>();
}

PolkitAdministratorRight::~PolkitAdministratorRight()
{
    cancel();
}

QCoro::Task<AdministratorRight::Answer> PolkitAdministratorRight::request()
{
    if (m_pending)
        co_return Answer::unavailable;
    const std::optional<ProcessSubject> subject = ProcessSubject::current();
    if (!subject)
        co_return Answer::unavailable;
    auto check = std::make_shared<Check>();
    check->cancellationId = newCancellationId();
    m_pending = check;

    QDBusMessage call = QDBusMessage::createMethodCall(polkitService, authorityPath, authorityInterface,
                                                       QStringLiteral("CheckAuthorization"));
    call << QVariant::fromValue(*subject) << m_actionId << QVariant::fromValue(QMap<QString, QString>())
         << allowUserInteraction << check->cancellationId;
    QDBusPendingCall pending = m_bus.asyncCall(call, waitForever);
    const QDBusMessage reply = co_await DBusReply::awaitReply(pending);
    // A withdrawn check already answered; `this` may be gone by now.
    if (check->withdrawn)
        co_return Answer::cancelled;
    // Not withdrawn means `m_pending` still holds this very check, since a second request is
    // turned away while it is set.
    m_pending.reset();
    co_return answerOf(reply);
}

void PolkitAdministratorRight::cancel()
{
    if (!m_pending)
        return;
    // The flag must be set before the pointer is dropped: the suspended `request` reads it to know
    // that it may not touch the object.
    m_pending->withdrawn = true;
    QDBusMessage call = QDBusMessage::createMethodCall(polkitService, authorityPath, authorityInterface,
                                                       QStringLiteral("CancelCheckAuthorization"));
    call << m_pending->cancellationId;
    m_bus.asyncCall(call);
    m_pending.reset();
}

} // namespace kivora
