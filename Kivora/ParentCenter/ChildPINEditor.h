#pragma once

#include "Kivora/ParentAccess/MacAdmin.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace kivora {

class ChildSession;
class MacActivityLog;
struct ChildProfile;

/// The parent's form for one child's sign-in PIN: set it the first time, change it or turn
/// it off with the current PIN, or, after "忘记孩子 PIN" and a parent verification, reset it
/// without one. Wrong current PINs count towards the same lock-out as the child's sign-in.
/// A success journals, publishes the profiles again and asks to be dismissed; a failure
/// becomes `error` and keeps the entries. The profile is the one the session publishes with
/// `profileID`. GUI thread.
///
/// The page's form asks the parent access handed in (`admin`, set by the page from its
/// singleton) before a reset; until it is handed in no parent counts as verified.
class ChildPINEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString profileID READ profileIDText WRITE setProfileIDText NOTIFY profileChanged)
    /// The nickname followed by "的登录 PIN".
    Q_PROPERTY(QString heading READ heading NOTIFY profileChanged)
    Q_PROPERTY(bool hasPIN READ hasPIN NOTIFY profileChanged)
    /// After "忘记孩子 PIN": saving resets the PIN after a parent verification.
    Q_PROPERTY(bool resetting READ resetting NOTIFY resettingChanged)
    /// The current PIN is asked, and "忘记孩子 PIN" and "关闭孩子 PIN" are offered.
    Q_PROPERTY(bool changingExisting READ changingExisting NOTIFY resettingChanged)
    Q_PROPERTY(QString currentPIN READ currentPIN WRITE setCurrentPIN NOTIFY entriesChanged)
    Q_PROPERTY(QString newPIN READ newPIN WRITE setNewPIN NOTIFY entriesChanged)
    Q_PROPERTY(QString confirmPIN READ confirmPIN WRITE setConfirmPIN NOTIFY entriesChanged)
    /// A save, turn-off or reset is under way; the buttons wait for it.
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    /// The parent access the form's own verification asks; none for a form given its check.
    Q_PROPERTY(kivora::MacAdmin *admin READ admin WRITE setAdmin NOTIFY adminChanged)

public:
    /// Asks the parent to verify for the action titled by the argument; true when verified.
    using ParentCheck = std::function<QCoro::Task<bool>(QString)>;

    static inline const QString entriesDiffer = QStringLiteral("两次输入的新 PIN 不一致。");

    /// Over the shared session and journal, verifying the parent through `admin`.
    explicit ChildPINEditor(QObject *parent = nullptr);
    /// A form over `session` and `journal`, which must outlive it, asking `parentCheck` before
    /// a reset.
    ChildPINEditor(ChildSession &session, MacActivityLog &journal, ParentCheck parentCheck,
                   QObject *parent = nullptr);

    QString profileIDText() const;
    void setProfileIDText(const QString &id);
    std::optional<ChildProfile> profile() const;
    QString heading() const;
    bool hasPIN() const;
    bool resetting() const { return m_resetting; }
    bool changingExisting() const { return hasPIN() && !m_resetting; }
    QString currentPIN() const { return m_currentPIN; }
    void setCurrentPIN(const QString &pin);
    QString newPIN() const { return m_newPIN; }
    void setNewPIN(const QString &pin);
    QString confirmPIN() const { return m_confirmPIN; }
    void setConfirmPIN(const QString &pin);
    bool working() const { return m_working; }
    QString error() const { return m_error; }
    MacAdmin *admin() const { return m_admin; }
    void setAdmin(MacAdmin *admin);

    /// "保存 PIN": sets or changes the PIN, or in reset mode resets it.
    Q_INVOKABLE void save();
    /// "忘记孩子 PIN": reset mode for the rest of the form's life.
    Q_INVOKABLE void forgetPIN();
    /// "关闭孩子 PIN": removes the PIN after checking the current one.
    Q_INVOKABLE void turnOff();
    /// "取消".
    Q_INVOKABLE void cancel() { emit dismissed(); }

    /// The operations behind the buttons, for callers that await them.
    QCoro::Task<> savePIN(std::optional<QString> newPIN);
    QCoro::Task<> resetPIN();

signals:
    void profileChanged();
    void resettingChanged();
    void entriesChanged();
    void workingChanged();
    void errorChanged();
    void adminChanged();
    /// The form is done: the page closes it.
    void dismissed();

private:
    /// Ends a save, turn-off or reset: shows `failure`, or asks to be dismissed without one.
    void finish(const std::optional<QString> &failure);
    void setWorking(bool working);
    void setError(const QString &error);

    ChildSession &m_session;
    MacActivityLog &m_journal;
    ParentCheck m_parentCheck;
    QPointer<MacAdmin> m_admin;
    QUuid m_profileID;
    bool m_resetting = false;
    QString m_currentPIN;
    QString m_newPIN;
    QString m_confirmPIN;
    bool m_working = false;
    QString m_error;
};

} // namespace kivora
