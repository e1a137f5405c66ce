/*
 * Holds at most one pending verification request and drives it to an outcome through a typed PIN,
 * a fingerprint or a phone approval. present stores the request under a fresh id, and submit,
 * startTouch or requestPhoneApproval then start a coroutine that awaits the proof. Each coroutine
 * carries that id and, when resumed, acts on the request only if the id is still pending. A
 * refused proof leaves the request open with a message, while finish clears the state and then
 * reports the result to the requester.
 */
#include "KivoraCore/ParentAccess/PINChallenge.h"

#include "KivoraCore/ParentAccess/PINVerifier.h"

#include <QPointer>

#include <exception>

namespace kivora {

namespace {

QString refusalText(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

} // namespace

PINChallenge &PINChallenge::shared()
{
    // The instance is never deleted, so its destructor does not run during static teardown at
    // exit.
    static PINChallenge *instance = new PINChallenge;
    return *instance;
}

PINChallenge::PINChallenge(QObject *parent)
    : QObject(parent)
{
}

PINChallenge::~PINChallenge()
{
    // A suspended coroutine shares the flag and holds a copy of the token, so it can still see the
    // mark once this object is gone.
    cancelVerificationTask();
}

void PINChallenge::setMessage(const std::optional<QString> &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void PINChallenge::present(const QString &title, const QString &prompt, QObject *window, Method method,
                           std::function<void(bool)> complete)
{
    // A pending request is tested first, so a refused call does not bring another window forward.
    QObject *target = (m_request || !m_windows) ? nullptr : m_windows->presentTarget(window);
    // The target is presented before this line; a request raised meanwhile still wins.
    if (!target || m_request) {
        if (complete)
            complete(false);
        return;
    }
    // Clears what an earlier request left behind before the new one is announced, so its card does
    // not open with an old message.
    setMessage(std::nullopt);
    m_request = Request{QUuid::createUuid(), title, prompt, target, std::move(method), std::move(complete)};
    emit requestChanged();
}

void PINChallenge::keypadEntry(const QString &title, std::function<void(QString)> store)
{
    // The captured `store` lives in the closure, not in the coroutine frame; checkPIN holds its
    // own copy of the Verify for as long as it awaits the result.
    Verify verify = [store = std::move(store)](QString pin) -> QCoro::Task<> {
        store(pin);
        co_return;
    };
    present(title, keypadPrompt, nullptr, Method::pinPad(std::move(verify)), [](bool) {});
}

void PINChallenge::requestPhoneApproval(Proof approve, std::function<void(bool)> complete)
{
    requestPhoneApproval(PhoneProof([approve = std::move(approve)](CancellationToken) { return approve(); }),
                         std::move(complete));
}

void PINChallenge::requestPhoneApproval(PhoneProof approve, std::function<void(bool)> complete)
{
    present(phoneTitle, phonePrompt, nullptr, Method::phoneWait(), std::move(complete));
    if (!m_request || !m_request->isPhone())
        return;
    m_verificationTask = std::make_shared<bool>(false);
    m_phoneCancel = CancellationToken();
    waitForPhone(m_request->id, std::move(approve), m_verificationTask, *m_phoneCancel);
}

// Parameters are taken by value because the coroutine goes on after its caller has returned, when
// the request they came from may be gone.
QCoro::Task<> PINChallenge::waitForPhone(QUuid requestID, PhoneProof approve, std::shared_ptr<bool> cancelled,
                                         CancellationToken cancel)
{
    QPointer<PINChallenge> self(this);
    std::optional<QString> failure;
    try {
        co_await approve(cancel);
    } catch (const std::exception &error) {
        failure = refusalText(error);
    }
    // `self` must be tested first, since isPending reads members. The flag is needed besides the
    // id because expire leaves the request pending.
    if (!self || *cancelled || !isPending(requestID))
        co_return;
    if (failure) {
        setMessage(failure);
        co_return;
    }
    // An approval that arrives while the card's window lacks attention still ends the request, but
    // with false.
    finish(m_windows && m_windows->holdsAttention(m_request->window));
}

void PINChallenge::submit(const QString &pin)
{
    if (!m_request || m_request->isPhone() || m_checkingTouch || m_checkingPIN)
        return;
    if (!PINVerifier::isAcceptablePIN(pin))
        return;
    checkPIN(m_request->id, m_request->method.verify, pin);
}

QCoro::Task<> PINChallenge::checkPIN(QUuid requestID, Verify verify, QString pin)
{
    QPointer<PINChallenge> self(this);
    setCheckingPIN(true);
    std::optional<QString> refusal;
    try {
        co_await verify(pin);
    } catch (const std::exception &failure) {
        refusal = refusalText(failure);
    }
    if (!self)
        co_return;
    // Cleared before the id check because the flag belongs to this object, not to the request:
    // finish does not touch it, and submit would go on ignoring PINs if a stale check returned
    // early.
    setCheckingPIN(false);
    // The request may have ended, or been replaced, while the PIN was checked.
    if (!isPending(requestID))
        co_return;
    if (refusal)
        setMessage(refusal);
    else
        finish(true);
}

void PINChallenge::startTouch()
{
    // A PIN check may already be running. Whichever way succeeds first ends the request, and the
    // other then finds its id no longer pending.
    if (!m_request || !m_request->offersTouch() || m_checkingTouch)
        return;
    setCheckingTouch(true);
    // A task started before is released, not cancelled: it checks the request id itself.
    m_verificationTask = std::make_shared<bool>(false);
    runTouch(m_request->id, m_request->method.touch, m_verificationTask);
}

QCoro::Task<> PINChallenge::runTouch(QUuid requestID, Proof touch, std::shared_ptr<bool> cancelled)
{
    QPointer<PINChallenge> self(this);
    std::optional<QString> failure;
    try {
        co_await touch();
    } catch (const std::exception &error) {
        failure = refusalText(error);
    }
    // A stale attempt leaves without clearing the touch flag: finish has already done so, and the
    // flag may now stand for a newer request's attempt.
    if (!self || *cancelled || !isPending(requestID))
        co_return;
    if (!failure) {
        finish(true);
        co_return;
    }
    setCheckingTouch(false);
    setMessage(failure);
}

void PINChallenge::finish(bool success)
{
    if (!m_request)
        return;
    // Reset the state first: the completion may raise the next request.
    const Request ended = std::move(*m_request);
    cancelVerificationTask();
    // Moving the contents out leaves the optional engaged, so it is emptied explicitly; otherwise
    // isPending would still match the ended id.
    m_request.reset();
    emit requestChanged();
    setCheckingTouch(false);
    setMessage(std::nullopt);
    if (ended.complete)
        ended.complete(success);
}

void PINChallenge::expire(const QUuid &requestID)
{
    if (!isPending(requestID) || m_message)
        return;
    // The request stays pending so that its card can be closed by hand; this mark is what makes
    // waitForPhone drop an approval that comes late.
    if (m_verificationTask)
        *m_verificationTask = true;
    if (m_phoneCancel)
        m_phoneCancel->cancel();
    setMessage(expiredMessage);
}

void PINChallenge::cancelVerificationTask()
{
    // The mark is set before this reference is dropped, because the coroutine reads the same bool
    // through its own reference.
    if (m_verificationTask)
        *m_verificationTask = true;
    m_verificationTask.reset();
    if (m_phoneCancel)
        m_phoneCancel->cancel();
    m_phoneCancel.reset();
}

void PINChallenge::setCheckingTouch(bool checking)
{
    if (checking == m_checkingTouch)
        return;
    m_checkingTouch = checking;
    emit checkingTouchChanged();
}

void PINChallenge::setCheckingPIN(bool checking)
{
    if (checking == m_checkingPIN)
        return;
    m_checkingPIN = checking;
    emit checkingPINChanged();
}

} // namespace kivora
