#pragma once

#include "Kivora/Pairing/MacPairing.h"
#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class LearningLock;
class MacActivityLog;
class MacAdmin;
class PINCommitter;

/// The state and actions of the security and system settings page (MacGeneral.qml), which
/// is also the first-run page where the parent sets the first PIN. It keeps nothing of its
/// own: the parent-access model, the learning lock, the parent PIN record and the stored
/// entry method hold everything it shows. GUI thread.
///
/// The entry method (how the parent centre is entered) is loaded each time the page
/// appears and changed by one change at a time: phone approval only while this computer
/// is paired with a family, and only when no parent PIN change or account re-binding
/// started during the pairing check. Leaving the page cancels a running change silently.
///
/// The family pairing is handed in (`pairing`, set by the page from the pairing's singleton);
/// until it is, the sync problem is empty and phone approval is refused as on a computer that
/// is not paired.
class MacGeneralState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The first-run page: `didInitialize` follows the first PIN saved here.
    Q_PROPERTY(bool setup READ setup WRITE setSetup NOTIFY setupChanged)
    /// The PIN form's save: the parent-access model's PIN update.
    Q_PROPERTY(kivora::PINCommitter *pinCommitter READ pinCommitter CONSTANT)
    /// The entry method was read; the picker shows only then.
    Q_PROPERTY(bool entryMethodLoaded READ entryMethodLoaded NOTIFY entryMethodChanged)
    /// The picker's value: the loaded method is not the local PIN.
    Q_PROPERTY(bool phoneApproval READ phoneApproval NOTIFY entryMethodChanged)
    Q_PROPERTY(bool entryChanging READ entryChanging NOTIFY entryChangingChanged)
    Q_PROPERTY(QString entryProblem READ entryProblemText NOTIFY entryProblemChanged)
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(QString answer READ answer WRITE setAnswer NOTIFY answerChanged)
    Q_PROPERTY(bool canSaveRecovery READ canSaveRecovery NOTIFY canSaveRecoveryChanged)
    /// The desktop user is an administrator (a member of "sudo"); false when unknown.
    Q_PROPERTY(bool administratorAccount READ administratorAccount CONSTANT)
    Q_PROPERTY(QString loginStatusText READ loginStatusText NOTIFY loginStatusChanged)
    Q_PROPERTY(LoginAction loginAction READ loginAction NOTIFY loginStatusChanged)
    /// The learning-lock switch can be used: a parent PIN exists.
    Q_PROPERTY(bool learningLockSwitchable READ learningLockSwitchable NOTIFY learningLockChanged)
    /// The switch is on but the lock was lifted: it can be restored at once.
    Q_PROPERTY(bool offersLockRestore READ offersLockRestore NOTIFY learningLockChanged)
    /// Why the family's PIN failed to apply in the last sync pass; empty when it applied.
    Q_PROPERTY(QString pinSyncProblem READ pinSyncProblem NOTIFY pinSyncProblemChanged)
    /// The family pairing whose PIN problem and endpoint the page uses; none until handed in.
    Q_PROPERTY(kivora::MacPairing *pairing READ pairing WRITE setPairing NOTIFY pairingChanged)

public:
    static inline const QString pinOnlyTitle = QStringLiteral("仅输入 PIN");
    static inline const QString phoneApprovalTitle = QStringLiteral("家长手机同意");
    static inline const QString pairingChangedText = QStringLiteral("家庭配对已变化，请重试。");
    static inline const QString recoverySavedText = QStringLiteral("本机安全问题已保存。");

    /// What the login item's status offers below it.
    enum class LoginAction {
        None,     ///< enabled
        Approve,  ///< switched off in the desktop's start-up settings: open them
        Register, ///< no usable entry: write it again
    };
    Q_ENUM(LoginAction)

    /// What the page works with; `standard()` gives the program's shared parent access,
    /// learning lock and journal, and no pairing (the page hands the pairing in).
    struct Services {
        MacAdmin *admin;
        LearningLock *lock;
        /// The family pairing; none leaves the computer unpaired for the page.
        MacPairing *pairing;
        MacActivityLog *journal;
        /// Member of the administrators' group; absent when unknown.
        std::function<std::optional<bool>()> administrator;
        /// Opens the desktop's start-up settings; false when nothing opened.
        std::function<bool()> openLoginItemSettings;

        static Services standard();
    };

    /// Over the program's shared models, without a pairing until one is handed in.
    explicit MacGeneralState(QObject *parent = nullptr);
    explicit MacGeneralState(Services services, QObject *parent = nullptr);
    /// Cancels a running entry-method change.
    ~MacGeneralState() override;

    bool setup() const { return m_setup; }
    void setSetup(bool setup);
    PINCommitter *pinCommitter() const { return m_pinCommitter; }

    bool entryMethodLoaded() const { return m_entryMethod.has_value(); }
    const std::optional<ParentEntryMethod> &entryMethod() const { return m_entryMethod; }
    bool phoneApproval() const { return m_entryMethod && !m_entryMethod->isPIN(); }
    bool entryChanging() const { return m_entryChange != nullptr; }
    const std::optional<QString> &entryProblem() const { return m_entryProblem; }
    QString entryProblemText() const { return m_entryProblem.value_or(QString()); }
    QString question() const { return m_question; }
    void setQuestion(const QString &question);
    QString answer() const { return m_answer; }
    void setAnswer(const QString &answer);
    /// Both fields hold text and no save is running.
    bool canSaveRecovery() const;
    bool administratorAccount() const { return m_administratorAccount; }
    QString loginStatusText() const;
    LoginAction loginAction() const;
    bool learningLockSwitchable() const;
    bool offersLockRestore() const;
    QString pinSyncProblem() const;
    MacPairing *pairing() const { return m_services.pairing; }
    /// Follows `pairing`'s PIN problem from now on, and no longer the previous one's.
    void setPairing(MacPairing *pairing);

    /// Each time the page appears: refreshes the parent-access model and the login item's
    /// status, fills the question field with the stored recovery question (empty when none
    /// or unreadable) and loads the entry method.
    Q_INVOKABLE void appear();
    /// When the page goes away: cancels the entry-method change.
    Q_INVOKABLE void disappear() { cancelEntryChange(); }
    /// When the window comes back to the front: the person may have changed the login item
    /// in the desktop's settings meanwhile.
    Q_INVOKABLE void readLoginStatus();
    /// Writes the login item again ("重新注册登录项").
    Q_INVOKABLE void registerLoginItem();

    /// Reads the stored entry method into `entryMethod`; a failure goes to `entryProblem`
    /// and leaves the method as it was.
    Q_INVOKABLE void loadEntryMethod();
    /// Starts a change to phone approval (`phone`) or the local PIN, unless one runs.
    Q_INVOKABLE void startEntryChange(bool phone);
    /// Stops the running change: it stores nothing and reports nothing.
    Q_INVOKABLE void cancelEntryChange();

    /// Saves the recovery question and answer in the parent PIN record; the outcome goes to
    /// the parent-access model's message line. On success the answer field is emptied.
    QCoro::Task<> saveRecovery();
    Q_INVOKABLE void startSaveRecovery();

    /// "前往系统设置批准登录项": while the learning lock holds the window, the parent lifts
    /// it first (refused: nothing opens); then the desktop's start-up settings open.
    QCoro::Task<> approveLoginItem();
    Q_INVOKABLE void startApproveLoginItem();

signals:
    void setupChanged();
    /// On the first-run page, once a PIN saved through `pinCommitter` exists.
    void didInitialize();
    void entryMethodChanged();
    void entryChangingChanged();
    void entryProblemChanged();
    void questionChanged();
    void answerChanged();
    void canSaveRecoveryChanged();
    void loginStatusChanged();
    void learningLockChanged();
    void pinSyncProblemChanged();
    void pairingChanged();

private:
    /// The body of one change; `cancelled` is its handle, set when the page cancels it.
    QCoro::Task<> changeEntryMethod(bool phone, std::shared_ptr<bool> cancelled);
    void finishEntryChange(const std::shared_ptr<bool> &change);
    void setEntryMethod(const ParentEntryMethod &method);
    void setEntryProblem(const std::optional<QString> &problem);
    void setSavingRecovery(bool saving);
    void followPairing();

    Services m_services;
    PINCommitter *m_pinCommitter;
    bool m_setup = false;
    bool m_administratorAccount = false;
    std::optional<ParentEntryMethod> m_entryMethod;
    std::shared_ptr<bool> m_entryChange;
    std::optional<QString> m_entryProblem;
    QString m_question;
    QString m_answer;
    bool m_savingRecovery = false;
};

} // namespace kivora
