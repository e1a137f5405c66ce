#include "Kivora/ParentAccess/MacAdmin.h"

#include "Kivora/ParentAccess/PINChallengeHost.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/SystemInfo/SystemInfo.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QQmlEngine>

#include <exception>
#include <memory>

namespace kivora {

namespace {

const QString parentActor = QStringLiteral("家长");
const QString separator = QStringLiteral(" · ");
const QString lockoutEvent = QStringLiteral("管理员 PIN 连续输错，已锁定");

QString textOf(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

/// The Exec value of a desktop entry: the program path quoted, with the characters the
/// entry format reserves inside quotes escaped and "%" doubled, so no path can add
/// arguments or field codes. A path with a line break cannot be written at all.
QByteArray desktopExec(const QString &program)
{
    if (program.contains(u'\n') || program.contains(u'\r'))
        throw KivoraError(QStringLiteral("程序路径含有换行。"));
    QString quoted;
    for (const QChar character : program) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted += u'\\';
        quoted += character;
        if (character == u'%')
            quoted += u'%';
    }
    // The entry format escapes a backslash once more in every string value.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return ('"' + quoted + '"').toUtf8();
}

} // namespace

MacAdmin &MacAdmin::shared()
{
    static MacAdmin *admin = new MacAdmin(PINChallengeHost::shared(), MacActivityLog::shared());
    return *admin;
}

MacAdmin *MacAdmin::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

MacAdmin::MacAdmin(PINChallengeHost &challenge, MacActivityLog &journal, QObject *parent)
    : QObject(parent)
    , m_challenge(challenge)
    , m_journal(journal)
    , m_loginStatus(SystemInfo::loginItemStatus())
{
    refresh();
}

void MacAdmin::refresh()
{
    try {
        setConfigured(LocalPIN::load().verifier.has_value());
        setProblem(std::nullopt);
    } catch (const std::exception &failure) {
        setProblem(textOf(failure));
    }
}

void MacAdmin::registerLoginItem()
{
    readLoginStatus();
    if (m_loginStatus == SystemInfo::LoginItemStatus::enabled
        || m_loginStatus == SystemInfo::LoginItemStatus::requiresApproval)
        return;
    writeLoginItem();
    readLoginStatus();
}

void MacAdmin::writeLoginItem()
{
    try {
        const QByteArray entry = QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Kivora\nExec=")
            + desktopExec(QCoreApplication::applicationFilePath())
            + QByteArrayLiteral("\nX-GNOME-Autostart-enabled=true\n");
        AtomicFile::write(SystemInfo::loginItemPath(), entry, {.mode = AtomicFile::sharedMode, .createParentFolder = true});
    } catch (const std::exception &failure) {
        setLoginMessage(QStringLiteral("无法注册登录项：") + textOf(failure));
        return;
    }
    m_journal.record(QStringLiteral("系统"), QStringLiteral("注册登录时自动启动"), QString(), nullptr,
                     ActivityModule::management);
    setLoginMessage(std::nullopt);
}

QCoro::Task<bool> MacAdmin::authorize(QString title, bool allowTouch, QWindow *window)
{
    Q_UNUSED(allowTouch) // no Touch ID here: the card offers the PIN pad alone
    LocalPIN record;
    try {
        record = LocalPIN::load();
    } catch (const std::exception &failure) {
        setProblem(textOf(failure));
        journal(QStringLiteral("家长验证失败"), title + separator + textOf(failure));
        co_return false;
    }
    if (!record.verifier)
        co_return true;

    auto outcome = std::make_shared<QPromise<bool>>();
    QFuture<bool> verified = outcome->future();
    outcome->start();
    m_challenge.present(
        title, pinPrompt, window, [this, title](QString pin) { return verifyPIN(title, pin); },
        [this, title, outcome](bool success) {
            if (!success)
                journal(QStringLiteral("家长验证取消"), title);
            outcome->addResult(success);
            outcome->finish();
        });
    co_return co_await verified;
}

QCoro::Task<> MacAdmin::verifyPIN(QString title, QString pin)
{
    std::optional<QString> refusal;
    std::exception_ptr failure;
    try {
        // Loaded afresh: a PIN change or lock-out since the request was raised counts.
        co_await LocalPIN::load().checkAsync(pin);
    } catch (const std::exception &error) {
        refusal = textOf(error);
        failure = std::current_exception();
    }
    if (refusal) {
        journal(QStringLiteral("家长验证失败"), title + separator + *refusal);
        if (refusal->contains(QStringLiteral("次数过多")))
            DeviceHealth::shared().record(lockoutEvent);
        std::rethrow_exception(failure);
    }
    if (!journalSuccess(title + separator + QStringLiteral("PIN")))
        throw PairingFailure(QStringLiteral("操作日志写入失败，请检查磁盘后重试。"));
}

void MacAdmin::journal(const QString &action, const QString &detail) const
{
    m_journal.record(parentActor, action, detail, nullptr, ActivityModule::security);
}

bool MacAdmin::journalSuccess(const QString &detail) const
{
    return m_journal.record(parentActor, QStringLiteral("家长验证通过"), detail, nullptr, ActivityModule::security);
}

void MacAdmin::setConfigured(bool configured)
{
    if (configured == m_configured)
        return;
    m_configured = configured;
    emit configuredChanged();
}

void MacAdmin::readLoginStatus()
{
    const SystemInfo::LoginItemStatus status = SystemInfo::loginItemStatus();
    if (status == m_loginStatus)
        return;
    m_loginStatus = status;
    emit loginStatusChanged();
}

void MacAdmin::setLoginMessage(const std::optional<QString> &message)
{
    if (message == m_loginMessage)
        return;
    m_loginMessage = message;
    emit loginMessageChanged();
}

void MacAdmin::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

} // namespace kivora
