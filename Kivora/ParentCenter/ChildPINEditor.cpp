/*
 * Runs a PIN form whose setters keep the entries and whose save, turn-off and reset run as
 * coroutines on the session's catalog. The profile is looked up afresh by its id, so the heading
 * and hasPIN follow whatever the session publishes. savePIN relies on the current PIN, resetPIN on
 * the parent check. Both raise m_working before their first wait, which turns away a second run,
 * and both ask a QPointer before touching the form again, because it may be closed by then.
 */
#include "Kivora/ParentCenter/ChildPINEditor.h"

#include "Kivora/ParentCenter/ProfileIDText.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/TaskFailure.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"

#include <QPointer>

namespace kivora {

namespace {

/// The parent verification of the program: the local PIN, Touch ID not offered, shown over
/// whichever window the request picks. Without a parent access nobody is verified.
QCoro::Task<bool> verifyParentForChildPIN(QPointer<MacAdmin> admin, QString title)
{
    // The pointer and the title are taken by value because the coroutine can outlive the call that
    // started it. An admin that was never set or is already destroyed reads as null and counts as
    // a refusal.
    if (!admin)
        co_return false;
    co_return co_await admin->authorize(title, false, nullptr);
}

} // namespace

ChildPINEditor::ChildPINEditor(QObject *parent)
    : ChildPINEditor(ChildSession::shared(), MacActivityLog::shared(), {}, parent)
{
    // The delegated constructor got an empty check, so the real one is set here. It reads m_admin
    // when it is called, so an admin the page hands in later is the one asked.
    m_parentCheck = [this](QString title) { return verifyParentForChildPIN(m_admin, std::move(title)); };
}

ChildPINEditor::ChildPINEditor(ChildSession &session, MacActivityLog &journal, ParentCheck parentCheck,
                               QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_journal(journal)
    , m_parentCheck(std::move(parentCheck))
{
    connect(&m_session, &ChildSession::profilesChanged, this, &ChildPINEditor::profileChanged);
    // changingExisting depends on hasPIN but notifies through resettingChanged, so a newly
    // published profile has to raise both signals.
    connect(&m_session, &ChildSession::profilesChanged, this, &ChildPINEditor::resettingChanged);
}

void ChildPINEditor::setAdmin(MacAdmin *admin)
{
    if (admin == m_admin)
        return;
    m_admin = admin;
    emit adminChanged();
}

QString ChildPINEditor::profileIDText() const
{
    return ProfileIDText::of(m_profileID);
}

void ChildPINEditor::setProfileIDText(const QString &id)
{
    // Text that is no UUID parses to the null id, which on a fresh form equals m_profileID, so
    // nothing is emitted.
    const QUuid profileID(id);
    if (profileID == m_profileID)
        return;
    m_profileID = profileID;
    emit profileChanged();
    emit resettingChanged();
}

std::optional<ChildProfile> ChildPINEditor::profile() const
{
    return ProfileIDText::find(m_session.profiles(), m_profileID);
}

QString ChildPINEditor::heading() const
{
    const std::optional<ChildProfile> shown = profile();
    return shown ? shown->name + QStringLiteral("的登录 PIN") : QString();
}

bool ChildPINEditor::hasPIN() const
{
    const std::optional<ChildProfile> shown = profile();
    return shown && shown->isProtected();
}

void ChildPINEditor::setCurrentPIN(const QString &pin)
{
    if (pin == m_currentPIN)
        return;
    m_currentPIN = pin;
    emit entriesChanged();
}

void ChildPINEditor::setNewPIN(const QString &pin)
{
    if (pin == m_newPIN)
        return;
    m_newPIN = pin;
    emit entriesChanged();
}

void ChildPINEditor::setConfirmPIN(const QString &pin)
{
    if (pin == m_confirmPIN)
        return;
    m_confirmPIN = pin;
    emit entriesChanged();
}

void ChildPINEditor::save()
{
    // Compared before either path starts, so entries such as 1234 and 1243 lead neither to a
    // parent prompt nor to a change.
    if (m_newPIN != m_confirmPIN) {
        setError(entriesDiffer);
        return;
    }
    // Runs on by itself while the PIN is derived; the outcome shows as error or dismissal.
    QCoro::Task<> saving = m_resetting ? resetPIN() : savePIN(m_newPIN);
    Q_UNUSED(saving)
}

void ChildPINEditor::forgetPIN()
{
    if (!m_resetting) {
        m_resetting = true;
        emit resettingChanged();
    }
    // A complaint about the current PIN no longer matters once that PIN is not asked for.
    setError(QString());
}

// No value stands for removal. The entries for a new PIN are not looked at, so they may differ.
void ChildPINEditor::turnOff()
{
    // Runs on by itself; the outcome shows as error or dismissal.
    QCoro::Task<> turningOff = savePIN(std::nullopt);
    Q_UNUSED(turningOff)
}

QCoro::Task<> ChildPINEditor::savePIN(std::optional<QString> newPIN)
{
    const std::optional<ChildProfile> shown = profile();
    ChildProfiles *catalog = m_session.catalog();
    // A second click ends here without an error or a signal, since the first run set m_working
    // before it suspended.
    if (!shown || !catalog || m_working)
        co_return;
    // The form may be closed while the PIN is derived; the change is still journaled.
    QPointer<ChildPINEditor> self(this);
    // Taken out of the form now, because after the wait the members can no longer be reached if it
    // was closed.
    ChildSession &session = m_session;
    MacActivityLog &journal = m_journal;
    setWorking(true);
    const std::optional<QString> failure = co_await failureOf(catalog->changePIN(shown->id, m_currentPIN, newPIN));
    if (failure) {
        journal.record(QStringLiteral("家长"), QStringLiteral("修改孩子 PIN 失败"),
                       shown->name + QStringLiteral(" · ") + *failure, &*shown, ActivityModule::security);
    } else {
        journal.record(QStringLiteral("家长"), newPIN ? QStringLiteral("保存孩子 PIN") : QStringLiteral("关闭孩子 PIN"),
                       shown->name, &*shown, ActivityModule::security);
        // Runs whether or not the form still exists, because the change is already stored.
        session.reloadProfiles();
    }
    if (self)
        self->finish(failure);
}

QCoro::Task<> ChildPINEditor::resetPIN()
{
    const std::optional<ChildProfile> shown = profile();
    ChildProfiles *catalog = m_session.catalog();
    if (!shown || !catalog || m_working)
        co_return;
    QPointer<ChildPINEditor> self(this);
    ChildSession &session = m_session;
    MacActivityLog &journal = m_journal;
    // Set before the parent is asked, so the buttons also wait during the verification.
    setWorking(true);
    const bool verified = co_await m_parentCheck(QStringLiteral("重置「%1」的登录 PIN").arg(shown->name));
    // A form closed during the verification has no new PIN to store any more.
    if (!self)
        co_return;
    // A refusal shows no error and does not dismiss the form; the entries stay and the parent can
    // save again.
    if (!verified) {
        setWorking(false);
        co_return;
    }
    const std::optional<QString> failure = co_await failureOf(catalog->resetChildPIN(*shown, m_newPIN));
    if (!failure) {
        journal.record(QStringLiteral("家长"), QStringLiteral("家长重置孩子 PIN"), QString(), &*shown,
                       ActivityModule::security);
        session.reloadProfiles();
    }
    // Asked a second time, as the form may also have closed while the PIN was being stored.
    if (self)
        self->finish(failure);
}

void ChildPINEditor::finish(const std::optional<QString> &failure)
{
    // Lowered before the outcome is signalled, so a handler of either signal finds the form ready
    // for another operation.
    setWorking(false);
    if (failure)
        setError(*failure);
    else
        emit dismissed();
}

void ChildPINEditor::setWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    emit workingChanged();
}

void ChildPINEditor::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace kivora
