#pragma once

#include "Kivora/ParentAccess/PINCommitter.h"
#include "Kivora/ParentAccess/ParentCenterAccess.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

class MacAdmin;

/// What the settings window's locked parent settings keep (`LockedParentSettings.qml`):
/// how the parent centre was entered (nothing while locked), whether the PIN recovery form
/// is open with its security question and answer, and whether the parent chose the question
/// and fingerprint path. As the recovery form's save it replaces a forgotten parent PIN,
/// after the question and the bound fingerprint or after the administrator right.
///
/// Every new window starts locked; `lock` returns to the locked card from anywhere. An
/// unlock still running when the settings lock is dropped. GUI thread; the answer is never
/// logged.
class LockedParentSettingsState : public PINCommitter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY stateChanged)
    /// How the open centre was entered; meaningful only while `unlocked`.
    Q_PROPERTY(kivora::ParentCenterEntry::Access access READ accessValue NOTIFY stateChanged)
    Q_PROPERTY(bool recovery READ recovery NOTIFY stateChanged)
    Q_PROPERTY(bool hasQuestion READ hasQuestion NOTIFY stateChanged)
    Q_PROPERTY(QString question READ questionText NOTIFY stateChanged)
    Q_PROPERTY(bool useQuestion READ useQuestion WRITE setUseQuestion NOTIFY useQuestionChanged)
    Q_PROPERTY(QString answer READ answer WRITE setAnswer NOTIFY answerChanged)
    /// Idle and leave locking applies to the recovery form and to a centre entered while a
    /// parent PIN exists.
    Q_PROPERTY(bool autoLockEnabled READ autoLockEnabled NOTIFY stateChanged)

public:
    static inline const QString resetNotChosen = QStringLiteral("请选择忘记 PIN，再验证系统管理员身份。");

    /// Over the shared parent-access model.
    explicit LockedParentSettingsState(QObject *parent = nullptr);
    explicit LockedParentSettingsState(MacAdmin &admin, QObject *parent = nullptr);

    bool unlocked() const { return m_access.has_value(); }
    const std::optional<ParentCenterAccess> &access() const { return m_access; }
    ParentCenterAccess accessValue() const { return m_access.value_or(ParentCenterAccess::Setup); }
    bool recovery() const { return m_recovery; }
    const std::optional<QString> &question() const { return m_question; }
    bool hasQuestion() const { return m_question.has_value(); }
    QString questionText() const { return m_question.value_or(QString()); }
    bool useQuestion() const { return m_useQuestion; }
    void setUseQuestion(bool use);
    QString answer() const { return m_answer; }
    void setAnswer(const QString &answer);
    bool autoLockEnabled() const;

    /// Runs the parent-centre entry and shows the centre when it grants access; returns at
    /// once, the entry runs on by itself.
    Q_INVOKABLE void unlock();
    QCoro::Task<> unlockTask();
    /// Opens the recovery form: the security question is offered only when the parent PIN
    /// record has one and a bound fingerprint (an unreadable record offers none).
    Q_INVOKABLE void startRecovery();
    Q_INVOKABLE void cancelRecovery();
    /// Back to the locked card: the centre or the recovery form closes, the answer is
    /// forgotten.
    Q_INVOKABLE void lock();

    /// The recovery form's save: only on the reset path ("忘记 PIN"); with the question
    /// chosen, after the answer and the bound fingerprint, else after the administrator
    /// right. Success closes the form.
    QCoro::Task<> commitPIN(QString current, PINVerifier verifier, bool reset) override;

signals:
    void stateChanged();
    void useQuestionChanged();
    void answerChanged();

private:
    MacAdmin &m_admin;
    std::optional<ParentCenterAccess> m_access;
    bool m_recovery = false;
    std::optional<QString> m_question;
    bool m_useQuestion = false;
    QString m_answer;
    /// Advances with every lock, so an entry begun before it grants nothing.
    int m_lockEpoch = 0;
};

} // namespace kivora
