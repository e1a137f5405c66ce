#include "Kivora/ParentAccess/LockedParentSettingsState.h"

#include "Kivora/ParentAccess/MacAdmin.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"

#include <QPointer>

namespace kivora {

LockedParentSettingsState::LockedParentSettingsState(QObject *parent)
    : LockedParentSettingsState(MacAdmin::shared(), parent)
{
}

LockedParentSettingsState::LockedParentSettingsState(MacAdmin &admin, QObject *parent)
    : PINCommitter(parent)
    , m_admin(admin)
{
    connect(&m_admin, &MacAdmin::configuredChanged, this, &LockedParentSettingsState::stateChanged);
}

void LockedParentSettingsState::setUseQuestion(bool use)
{
    if (use == m_useQuestion)
        return;
    m_useQuestion = use;
    emit useQuestionChanged();
}

void LockedParentSettingsState::setAnswer(const QString &answer)
{
    if (answer == m_answer)
        return;
    m_answer = answer;
    emit answerChanged();
}

bool LockedParentSettingsState::autoLockEnabled() const
{
    return m_recovery || (m_access && m_admin.configured());
}

void LockedParentSettingsState::unlock()
{
    // Runs on by itself while the parent answers the verification.
    QCoro::Task<> unlocking = unlockTask();
    Q_UNUSED(unlocking)
}

QCoro::Task<> LockedParentSettingsState::unlockTask()
{
    QPointer<LockedParentSettingsState> self(this);
    const int epoch = m_lockEpoch;
    QCoro::Task<std::optional<ParentCenterAccess>> entering = m_admin.unlockParentCenter();
    const std::optional<ParentCenterAccess> access = co_await entering;
    // The window may have closed, or the settings locked, while the parent was asked.
    if (!self || !access || epoch != m_lockEpoch)
        co_return;
    m_recovery = false;
    m_access = access;
    emit stateChanged();
}

void LockedParentSettingsState::startRecovery()
{
    std::optional<LocalPIN> record;
    try {
        record = LocalPIN::load();
    } catch (const std::exception &) {
        // An unreadable record offers no question; the administrator path stays.
    }
    m_question = record && record->biometricState ? record->recoveryQuestion : std::nullopt;
    setAnswer(QString());
    setUseQuestion(false);
    m_recovery = true;
    emit stateChanged();
}

void LockedParentSettingsState::cancelRecovery()
{
    if (!m_recovery)
        return;
    m_recovery = false;
    emit stateChanged();
}

void LockedParentSettingsState::lock()
{
    ++m_lockEpoch;
    setAnswer(QString());
    if (!m_access && !m_recovery)
        return;
    m_access.reset();
    m_recovery = false;
    emit stateChanged();
}

QCoro::Task<> LockedParentSettingsState::commitPIN(QString current, PINVerifier verifier, bool reset)
{
    Q_UNUSED(current)
    if (!reset)
        throw PairingFailure(resetNotChosen);
    QPointer<LockedParentSettingsState> self(this);
    if (m_useQuestion && m_question) {
        QCoro::Task<> resetting = m_admin.resetLocalPIN(m_answer, verifier);
        co_await resetting;
    } else {
        QCoro::Task<> resetting = m_admin.changePIN(QString(), verifier, true);
        co_await resetting;
    }
    if (!self)
        co_return;
    setAnswer(QString());
    cancelRecovery();
}

} // namespace kivora
