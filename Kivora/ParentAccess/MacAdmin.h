#pragma once

#include "Kivora/ParentAccess/ParentCenterAccess.h"
#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraPlatform/SystemInfo/SystemInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class AdminAlerts;
class AdministratorRight;
class Biometrics;
class MacActivityLog;
class MacPairing;
class PINChallenge;

/// How a parent gets past the gate on this computer: whether a parent PIN is set up,
/// whether the parent centre is entered by approval on the parent's phone, whether the
/// parent's fingerprint is bound, and the login item; and the operations that prove a
/// parent (`authorize`) and maintain those ways in.
///
/// A parent PIN record that cannot be decoded or holds no well-formed verifier is damaged:
/// `problem` reads "钥匙串中的 PIN 数据无效。", protected actions then ask for the
/// desktop's administrator right, and a verified administrator may set a new PIN
/// (`changePIN` with `byAdministrator`). QML sees the shared model as the singleton
/// `MacAdmin`. GUI thread; no PIN or answer is ever kept, shown or logged.
class MacAdmin : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool configured READ configured NOTIFY configuredChanged)
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)
    Q_PROPERTY(bool damaged READ damaged NOTIFY problemChanged)
    Q_PROPERTY(int loginStatus READ loginStatusValue NOTIFY loginStatusChanged)
    Q_PROPERTY(QString loginMessage READ loginMessageText NOTIFY loginMessageChanged)
    Q_PROPERTY(bool touchEnabled READ touchEnabled NOTIFY touchEnabledChanged)
    Q_PROPERTY(bool usesPhoneApproval READ usesPhoneApproval NOTIFY usesPhoneApprovalChanged)

public:
    static inline const QString pinPrompt = QStringLiteral("请输入管理员 PIN");
    /// The journal's title of the verification before the fingerprint setting changes; the
    /// PIN pad shows `touchSettingPadTitle`, which names the fingerprint as this computer does.
    static inline const QString touchSettingTitle = QStringLiteral("更改家长 Touch ID 设置");
    static inline const QString touchSettingPadTitle = QStringLiteral("更改家长指纹设置");
    static inline const QString journalFailure = QStringLiteral("操作日志写入失败，请检查磁盘后重试。");
    static inline const QString unboundTouch = QStringLiteral("请使用已绑定的家长指纹。");
    static inline const QString touchBindingChanged = QStringLiteral("家长指纹绑定已变化。");
    static inline const QString touchUnavailable = QStringLiteral("这台电脑暂时无法使用指纹验证。");
    static inline const QString touchCancelled = QStringLiteral("已取消指纹验证。");
    static inline const QString touchRejected = QStringLiteral("指纹未能通过验证。");
    static inline const QString parentCenterTitle = QStringLiteral("进入家长管理中心");
    static inline const QString unreadableEntrySettings = QStringLiteral("无法读取管理中心验证设置");
    static inline const QString otherFamily = QStringLiteral("请连接启用手机审批时配对的家庭。");
    static inline const QString phoneExpired = QStringLiteral("本次申请已过期，请重新申请。");
    static inline const QString phoneRefused = QStringLiteral("家长已拒绝本次申请。");
    static inline const QString phoneApprovalChanged = QStringLiteral("验证方式或家庭配对已变化，请重新申请。");
    static inline const QString phoneApprovalDetail = QStringLiteral("进入家长管理中心 · 手机同意");
    static constexpr double phonePollSeconds = 3;
    static inline const QString notPaired = QStringLiteral("请先在家长管理的「连接家人」中将这台电脑与家长 iPhone 配对。");

    /// What the model works with; `standard()` gives the program's shared ones of this area
    /// and no pairing, which the composition root hands in (`setPairing`).
    struct Services {
        PINChallenge *challenge;
        MacActivityLog *journal;
        Biometrics *biometrics;
        AdministratorRight *administrator;
        /// Without it the computer counts as unpaired: a PIN is kept here only and the
        /// phone approval is refused with `notPaired`.
        MacPairing *pairing;
        AdminAlerts *alerts;

        static Services standard();
    };

    static MacAdmin &shared();
    static MacAdmin *create(QQmlEngine *, QJSEngine *);

    /// Reads the login item and then the stores (`refresh`).
    explicit MacAdmin(Services services, QObject *parent = nullptr);
    ~MacAdmin() override;

    /// The family pairing whose binding, PIN epoch and family PIN store the PIN changes and
    /// the phone approval go through. Set before the first of them starts.
    void setPairing(MacPairing *pairing) { m_services.pairing = pairing; }

    bool configured() const { return m_configured; }
    const std::optional<QString> &problem() const { return m_problem; }
    QString problemText() const { return m_problem.value_or(QString()); }
    /// The parent PIN record is damaged and only an administrator's reset repairs it.
    bool damaged() const { return m_problem == LocalPIN::damagedText; }
    SystemInfo::LoginItemStatus loginStatus() const { return m_loginStatus; }
    int loginStatusValue() const { return int(m_loginStatus); }
    const std::optional<QString> &loginMessage() const { return m_loginMessage; }
    QString loginMessageText() const { return m_loginMessage.value_or(QString()); }
    bool touchEnabled() const { return m_touchEnabled; }
    bool usesPhoneApproval() const { return m_usesPhoneApproval; }

    /// Derives the state from the entry-method item and the parent PIN record. Never fails:
    /// an unreadable entry method counts as the local PIN; an unreadable record sets
    /// `problem` and keeps `configured` and `touchEnabled` as they were.
    Q_INVOKABLE void refresh();
    /// The family changed this computer's admin PIN record: refreshes, and when the record
    /// holds a PIN for the first time (`firstPIN`) and it is configured, registers the login
    /// item as setting up a PIN here does.
    void followAdminPIN(bool firstPIN);

    /// Makes the program start when the user logs in (the autostart entry), unless the entry
    /// is already enabled or switched off by the person in the desktop's settings, which
    /// stays their choice. A written entry is journaled under management; a failure is
    /// kept as "无法添加自动启动项：" and its text.
    void registerLoginItem();
    /// Reads the autostart entry's status again into `loginStatus`.
    void readLoginStatus();
    /// The security page's one-line message (also the result of other parent actions).
    void setLoginMessage(const std::optional<QString> &message);

    /// Proves a parent before a protected action titled `title`, over `window` (none: the
    /// visible host window): true when verified, and at once when no parent PIN is set.
    /// The parent's bound fingerprint is offered only when `allowTouch`. Every outcome is
    /// journaled; a success whose line cannot be written is refused. A damaged record asks
    /// for the administrator right instead.
    QCoro::Task<bool> authorize(QString title, bool allowTouch, QWindow *window);
    /// Enters the parent centre by the stored entry method: `Setup` at once while no parent
    /// PIN is set up; `Authorized` once the parent PIN (no fingerprint) or the phone approval
    /// verified the parent and the entry method is still the one verified; nothing when the
    /// verification was refused or cancelled. Never throws: a problem of the parent PIN record
    /// or an unreadable entry method is shown in an alert and gives nothing.
    QCoro::Task<std::optional<ParentCenterAccess>> unlockParentCenter();
    /// The parent's approval on the phone for `family`: files a request in the family's
    /// cloud, asks for the answer every `phonePollSeconds` on the continuous clock until the
    /// request expires, and returns once a parent approved it while the pairing, the PIN
    /// epoch and the entry method stayed as they were; the approval is journaled. Throws one
    /// sentence, shown on the phone card, otherwise, and OperationCancelled once `cancel`
    /// fired. Whatever the outcome after the request was filed, it is withdrawn in the cloud
    /// (not awaited), so a later answer counts for nothing.
    QCoro::Task<> authorizeByPhone(QUuid family, CancellationToken cancel = {});
    /// The desktop's administrator right: true only when granted.
    QCoro::Task<bool> authorizeAdministrator();
    /// Checks the parent's bound fingerprint against `pin` (the record as loaded): refused
    /// during a lock-out, without a binding, or when the enrolled fingers changed since it
    /// was bound; clears the failures and saves on success. Throws one sentence.
    QCoro::Task<> verifyBoundTouch(QString reason, LocalPIN pin, std::shared_ptr<const bool> cancelled = {});

    /// Sets the first parent PIN or changes it with the `current` PIN (locally, or as the
    /// family's admin PIN while the pairing holds a binding), or, `byAdministrator`,
    /// replaces it after the administrator right was granted. Throws one sentence.
    QCoro::Task<> changePIN(QString current, PINVerifier verifier, bool byAdministrator);
    /// A forgotten PIN replaced after the security answer and the bound fingerprint.
    QCoro::Task<> resetLocalPIN(QString answer, PINVerifier verifier);
    /// Binds or unbinds the parent's fingerprint after a parent verification; failures go to
    /// `loginMessage`.
    QCoro::Task<> setTouchEnabled(bool wanted);
    /// Gives up phone approval for the local PIN after the administrator right; the outcome
    /// is shown in an alert.
    QCoro::Task<> returnToLocalPIN();

    // QML entry points: they derive the new PIN's verifier off the GUI thread and report
    // through `pinOperationFinished` (an empty text on success).
    Q_INVOKABLE void changePINFromForm(const QString &current, const QString &newPIN, bool byAdministrator);
    Q_INVOKABLE void resetLocalPINFromForm(const QString &answer, const QString &newPIN);
    Q_INVOKABLE void switchTouch(bool wanted);
    Q_INVOKABLE void switchToLocalPIN();

signals:
    void configuredChanged();
    void problemChanged();
    void loginStatusChanged();
    void loginMessageChanged();
    void touchEnabledChanged();
    void usesPhoneApprovalChanged();
    void pinOperationFinished(const QString &failure);

private:
    struct TouchAttempt;

    QCoro::Task<std::optional<ParentCenterAccess>> enterParentCenter();
    QCoro::Task<bool> askForPhoneApproval(QUuid family);
    QCoro::Task<bool> askForPIN(QString title, bool allowTouch, QWindow *window, LocalPIN record);
    QCoro::Task<bool> authorizeDamaged(QString title);
    /// Checks `pin` and journals the outcome, unless the request `ended` meanwhile.
    QCoro::Task<> verifyPIN(QString title, QString pin, std::shared_ptr<const bool> ended);
    QCoro::Task<> authorizeTouch(std::shared_ptr<TouchAttempt> attempt, QString title, LocalPIN record);
    QCoro::Task<> resetByAdministrator(PINVerifier verifier);
    QCoro::Task<> changeHeldPIN(QString current, PINVerifier verifier, qint64 epoch);
    QCoro::Task<LocalPIN> changeFamilyPIN(QString current, PINVerifier verifier, qint64 epoch, LocalPIN record);
    QCoro::Task<> bindTouch();
    QCoro::Task<> changePINForForm(QString current, QString newPIN, bool byAdministrator);
    QCoro::Task<> resetLocalPINForForm(QString answer, QString newPIN);
    void unbindTouch();
    bool usesPhoneApprovalNow() const;
    void journal(const QString &action, const QString &detail) const;
    bool journalSuccess(const QString &detail) const;
    void writeLoginItem();
    void setConfigured(bool configured);
    void setProblem(const std::optional<QString> &problem);
    void setTouchFlag(bool enabled);
    void setUsesPhoneApproval(bool uses);
    bool changingPIN() const;
    void setChangingPIN(bool changing);

    Services m_services;
    /// A PIN change is running; the pairing, when there is one, is told as well, for its
    /// passes hold off while it runs.
    bool m_changingPIN = false;
    bool m_configured = false;
    std::optional<QString> m_problem;
    SystemInfo::LoginItemStatus m_loginStatus = SystemInfo::LoginItemStatus::notRegistered;
    std::optional<QString> m_loginMessage;
    bool m_touchEnabled = false;
    bool m_usesPhoneApproval = false;
};

} // namespace kivora
