/*
 * Carries a parent PIN from typed text to a committed verifier. The setters feed three texts
 * through one change point; submit checks the new PIN and its repetition, raises the busy flag and
 * starts a coroutine that derives the verifier, awaits the committer and turns the outcome into a
 * message. The busy flag blocks a second save and a toggle of the reset path until that coroutine
 * ends, while the texts can still be set meanwhile.
 */
#include "Kivora/ParentAccess/PINEditorForm.h"

#include <QCoroFuture>

#include <exception>

namespace kivora {

PINEditorForm::PINEditorForm(QObject *parent)
    : QObject(parent)
{
}

void PINEditorForm::setConfigured(bool configured)
{
    if (configured == m_configured)
        return;
    m_configured = configured;
    emit modeChanged();
}

void PINEditorForm::setRecovery(bool recovery)
{
    if (recovery == m_recovery)
        return;
    m_recovery = recovery;
    emit modeChanged();
}

void PINEditorForm::setCommitter(PINCommitter *committer)
{
    if (committer == m_committer)
        return;
    m_committer = committer;
    emit committerChanged();
}

void PINEditorForm::setCurrent(const QString &text)
{
    setTexts(text, m_new, m_confirmation);
}

void PINEditorForm::setNewPIN(const QString &text)
{
    setTexts(m_current, text, m_confirmation);
}

void PINEditorForm::setConfirmation(const QString &text)
{
    setTexts(m_current, m_new, text);
}

void PINEditorForm::setTexts(const QString &current, const QString &newPIN, const QString &confirmation)
{
    // One signal covers all three texts, so emptying the form after a save notifies once, and
    // setting equal texts notifies nobody.
    if (current == m_current && newPIN == m_new && confirmation == m_confirmation)
        return;
    m_current = current;
    m_new = newPIN;
    m_confirmation = confirmation;
    emit textsChanged();
}

QString PINEditorForm::primaryTitle() const
{
    // The reset path wins even should the host stop reporting a configured PIN.
    if (m_reset)
        return QStringLiteral("验证身份并重置 PIN");
    return m_configured ? QStringLiteral("修改 PIN") : QStringLiteral("设置 PIN");
}

QString PINEditorForm::secondaryTitle() const
{
    return m_reset ? QStringLiteral("使用当前 PIN 修改") : QStringLiteral("忘记 PIN");
}

void PINEditorForm::submit()
{
    if (m_busy || !m_committer)
        return;
    if (!PINVerifier::isAcceptablePIN(m_new)) {
        setMessage(unacceptablePIN);
        return;
    }
    if (m_new != m_confirmation) {
        setMessage(mismatch);
        return;
    }
    // Set before the coroutine starts, because savePIN runs at once up to its first suspension and
    // a second submit has to find the flag up.
    setBusy(true);
    setMessage(QString());
    // Runs on by itself; the form stays disabled until it ends.
    QCoro::Task<> saving = savePIN();
    Q_UNUSED(saving)
}

QCoro::Task<> PINEditorForm::savePIN()
{
    QPointer<PINEditorForm> self(this);
    // Copies are taken before the first co_await, since the setters stay open during a save: a PIN
    // edited from 1234 to 5678 meanwhile is still saved as 1234.
    const QString current = m_current;
    const QString newPIN = m_new;
    QString failure;
    try {
        QFuture<PINVerifier> deriving = PINVerifier::validatingAsync(newPIN);
        const PINVerifier verifier = co_await deriving;
        if (!self)
            co_return;
        if (!m_committer) {
            // The host went away with its save: nothing was stored.
            setBusy(false);
            co_return;
        }
        // The reset flag is read only now, yet matches the one at submit because toggleReset does
        // nothing while busy.
        QCoro::Task<> committing = m_committer->commitPIN(current, verifier, m_reset);
        co_await committing;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The host may have taken the form away while the save ran.
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        setTexts(QString(), QString(), QString());
        if (m_reset) {
            m_reset = false;
            emit modeChanged();
        }
        setMessage(saved);
    } else {
        // A failure keeps the texts and the reset path, so the parent can correct one entry and
        // submit again.
        setMessage(failure);
    }
    setBusy(false);
}

void PINEditorForm::toggleReset()
{
    if (m_busy)
        return;
    m_reset = !m_reset;
    setTexts(QString(), m_new, m_confirmation);
    setMessage(QString());
    emit modeChanged();
}

void PINEditorForm::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void PINEditorForm::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

} // namespace kivora
