#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

/// The one verification request that may be pending in the whole application: a card that
/// asks for a PIN (with the parent's fingerprint as an optional second way), or that waits
/// for a parent to approve the request on a phone. Whoever needs proof raises a request and
/// is told the outcome through its completion, called exactly once.
///
/// Windows are the application layer's business: a `Windows` side (the shield's host
/// table) picks and presents the window a request is shown over, and says whether that
/// window still has the person's attention when a phone approval arrives. While a request
/// is pending its card shows over a window and every key press must reach it, so key
/// capture gives way. GUI thread only.
class PINChallenge : public QObject {
    Q_OBJECT

public:
    /// Checks an entered PIN; returns to accept it, throws one sentence to refuse it.
    using Verify = std::function<QCoro::Task<>(QString pin)>;
    /// Proves the parent another way (the bound fingerprint, the phone); throws one sentence
    /// when it fails.
    using Proof = std::function<QCoro::Task<>()>;
    /// Proves the parent by the phone: `cancel` fires when the request ends or its card
    /// expires, and the proof then stops at its next check.
    using PhoneProof = std::function<QCoro::Task<>(CancellationToken cancel)>;

    struct Method {
        enum class Kind { pin, phone };
        Kind kind = Kind::pin;
        Verify verify;
        /// Only for `pin`: the fingerprint way, when the requester offers one.
        Proof touch;

        static Method pinPad(Verify verify, Proof touch = {}) { return {Kind::pin, std::move(verify), std::move(touch)}; }
        static Method phoneWait() { return {Kind::phone, {}, {}}; }
    };

    struct Request {
        QUuid id;
        QString title;
        QString prompt;
        /// The window the card is shown over; it may go away while the request is pending.
        QPointer<QObject> window;
        Method method;
        /// Called exactly once, when the request ends: true when verified.
        std::function<void(bool)> complete;

        bool isPhone() const { return method.kind == Method::Kind::phone; }
        bool offersTouch() const { return method.kind == Method::Kind::pin && bool(method.touch); }
    };

    /// The application layer's windows.
    class Windows {
    public:
        virtual ~Windows() = default;
        /// The window to show a request over: `window`, or the visible host window when none
        /// is given, followed to its front-most sheet, brought forward and activated.
        /// Nothing when there is none or the front-most sheet carries no shield.
        virtual QObject *presentTarget(QObject *window) = 0;
        /// The application is active and `window` exists and is its active window.
        virtual bool holdsAttention(QObject *window) const = 0;
    };

    static inline const QString keypadPrompt = QStringLiteral("请输入 4–6 位数字");
    static inline const QString phoneTitle = QStringLiteral("进入家长管理中心");
    static inline const QString phonePrompt = QStringLiteral("请在家长 iPhone 的「家庭」首页处理本次申请。");
    static inline const QString expiredMessage = QStringLiteral("本次申请已过期，请关闭后重新申请。");

    /// The single instance, created on first use.
    static PINChallenge &shared();

    explicit PINChallenge(QObject *parent = nullptr);
    ~PINChallenge() override;

    /// Installs the window side (not owned); without one every request is refused.
    void setWindows(Windows *windows) { m_windows = windows; }

    const std::optional<Request> &request() const { return m_request; }
    bool hasRequest() const { return m_request.has_value(); }
    const std::optional<QString> &message() const { return m_message; }
    void setMessage(const std::optional<QString> &message);
    bool checkingTouch() const { return m_checkingTouch; }
    /// A typed PIN is being checked; further PINs are ignored meanwhile.
    bool checkingPIN() const { return m_checkingPIN; }

    /// Raises a request over `window` (none: the visible host window). Refused, by calling
    /// `complete` with false at once, while another request is pending or when there is no
    /// window with a shield to show it over; the pending request is left alone.
    void present(const QString &title, const QString &prompt, QObject *window, Method method,
                 std::function<void(bool)> complete);
    /// The pad of a PIN form field: an acceptable PIN typed on the pad goes to `store`;
    /// a cancel or a refused request leaves the field as it was.
    void keypadEntry(const QString &title, std::function<void(QString)> store);
    /// Raises the phone request and waits on `approve`; the outcome counts only while the
    /// card's window still holds the person's attention.
    void requestPhoneApproval(PhoneProof approve, std::function<void(bool)> complete);
    /// The same for a proof that does not watch for the end of its request.
    void requestPhoneApproval(Proof approve, std::function<void(bool)> complete);

    /// Offers typed digits to the pending PIN request. Anything but 4 to 6 ASCII digits,
    /// and anything while a fingerprint or PIN check runs, is ignored.
    void submit(const QString &pin);
    /// Starts the fingerprint way of the pending PIN request.
    void startTouch();
    /// Ends the pending request with `success`; does nothing when none is pending.
    void finish(bool success);
    /// Marks the phone request `requestID` as expired when it is still pending and shows no
    /// message yet: its wait is dropped and the card stays until closed.
    void expire(const QUuid &requestID);

signals:
    void requestChanged();
    void messageChanged();
    void checkingTouchChanged();
    void checkingPINChanged();

private:
    QCoro::Task<> checkPIN(QUuid requestID, Verify verify, QString pin);
    QCoro::Task<> runTouch(QUuid requestID, Proof touch, std::shared_ptr<bool> cancelled);
    QCoro::Task<> waitForPhone(QUuid requestID, PhoneProof approve, std::shared_ptr<bool> cancelled,
                               CancellationToken cancel);
    bool isPending(const QUuid &requestID) const { return m_request && m_request->id == requestID; }
    /// Marks the running fingerprint or phone task cancelled and forgets it.
    void cancelVerificationTask();
    void setCheckingTouch(bool checking);
    void setCheckingPIN(bool checking);

    Windows *m_windows = nullptr;
    std::optional<Request> m_request;
    std::optional<QString> m_message;
    bool m_checkingTouch = false;
    bool m_checkingPIN = false;
    /// The cancellation mark of the running fingerprint attempt or phone wait.
    std::shared_ptr<bool> m_verificationTask;
    /// Fired with m_verificationTask for the running phone wait.
    std::optional<CancellationToken> m_phoneCancel;
};

} // namespace kivora
