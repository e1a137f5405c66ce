/*
 * Carries out two setup steps for a parent: storing the first parent PIN and creating a child
 * profile with its grade. Both check the input first and leave a refusal or failure as the
 * message; on success the message is empty, a journal line is written and a signal is emitted. The
 * PIN path is a coroutine, held to one run at a time by the busy flag, while adding a child
 * finishes within the call.
 */
#include "Kivora/App/ParentSetup.h"

#include "Kivora/ParentAccess/MacAdmin.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/TaskFailure.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"

#include <QCoroFuture>

#include <exception>

namespace kivora {

namespace {

const QString pinAlreadySet = QStringLiteral("家长 PIN 已设置。");

} // namespace

ParentSetup::ParentSetup(QObject *parent)
    : ParentSetup{ChildSession::shared(), MacAdmin::shared(), MacActivityLog::shared(), parent}
{
}

ParentSetup::ParentSetup(ChildSession &session, MacAdmin &admin, MacActivityLog &journal, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_admin(admin)
    , m_journal(journal)
{
}

void ParentSetup::setParentPIN(const QString &pin, const QString &confirmation)
{
    // Runs on by itself while the PIN is derived; the outcome shows as message or signal.
    QCoro::Task<bool> saving = setParentPINTask(pin, confirmation);
    Q_UNUSED(saving)
}

// Both strings are taken by value, so the coroutine has its own copies while it is suspended and
// the caller's may be gone.
QCoro::Task<bool> ParentSetup::setParentPINTask(QString pin, QString confirmation)
{
    if (m_busy)
        co_return false;
    if (!PINVerifier::isAcceptablePIN(pin)) {
        setMessage(QStringLiteral("请输入 4–6 位数字 PIN。"));
        co_return false;
    }
    if (pin != confirmation) {
        setMessage(QStringLiteral("两次输入的 PIN 不一致。"));
        co_return false;
    }
    setMessage(QString());
    setBusy(true);
    // A failure comes back as text instead of an exception, so the busy flag is cleared on either
    // outcome.
    const std::optional<QString> failure = co_await failureOf(storeFirstPIN(pin));
    setBusy(false);
    // Also after a failure, since that may mean a PIN was set elsewhere in the meantime.
    m_admin.refresh();
    if (failure) {
        setMessage(*failure);
        co_return false;
    }
    m_journal.record(QStringLiteral("家长"), QStringLiteral("设置家长 PIN"), QString(), nullptr,
                     ActivityModule::security);
    m_admin.registerLoginItem();
    emit parentPINSaved();
    co_return true;
}

QCoro::Task<> ParentSetup::storeFirstPIN(QString pin)
{
    // An existing PIN is refused here before the derivation is started.
    if (LocalPIN::load().verifier)
        throw PairingFailure(pinAlreadySet);
    QFuture<PINVerifier> derivation = PINVerifier::validatingAsync(pin);
    const PINVerifier verifier = co_await derivation;
    // Read again after the derivation: a PIN set meanwhile elsewhere is never replaced.
    LocalPIN record = LocalPIN::load();
    if (record.verifier)
        throw PairingFailure(pinAlreadySet);
    record.setVerifier(verifier, std::nullopt);
    record.save();
}

bool ParentSetup::addChild(const QString &nickname, int grade)
{
    ChildProfiles *catalog = m_session.catalog();
    if (!catalog) {
        setMessage(QStringLiteral("无法打开孩子档案。"));
        return false;
    }
    // Checked before anything is created, so grade 0 or 7 leaves no profile behind.
    if (grade < 1 || grade > 6) {
        setMessage(QStringLiteral("请选择小学一年级至六年级。"));
        return false;
    }
    ChildProfile profile;
    try {
        profile = catalog->create(nickname);
        catalog->setGrade(grade, profile.id);
    } catch (const std::exception &error) {
        setMessage(QString::fromUtf8(error.what()));
        // When setGrade throws, create has already returned, so the session reloads to pick up a
        // profile that may exist without its grade.
        m_session.reloadProfiles();
        return false;
    }
    setMessage(QString());
    m_journal.record(QStringLiteral("家长"), QStringLiteral("创建孩子档案"), profile.name, &profile,
                     ActivityModule::management);
    m_session.reloadProfiles();
    // The same upper-case text without braces as the profile list's profileID role, so the two
    // compare equal as strings.
    emit childAdded(profile.id.toString(QUuid::WithoutBraces).toUpper());
    return true;
}

void ParentSetup::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ParentSetup::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

} // namespace kivora
