#pragma once

#include "Kivora/ParentAccess/PINCommitter.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The state and actions of the parent PIN form (`PINEditor.qml`): the current PIN, the new
/// PIN and its repetition as typed, the reset path ("忘记 PIN"), a running save and the
/// last result sentence. It checks the new PIN and its repetition, derives the verifier off
/// the GUI thread and hands it to the host's `committer`; it stores nothing itself.
///
/// The form has three modes: set (no PIN configured), change (a PIN exists) and reset
/// (a PIN exists and the parent chose "忘记 PIN", offered only when `recovery`). Texts
/// live as long as the form and are never logged. GUI thread.
class PINEditorForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool configured READ configured WRITE setConfigured NOTIFY modeChanged)
    Q_PROPERTY(bool recovery READ recovery WRITE setRecovery NOTIFY modeChanged)
    Q_PROPERTY(kivora::PINCommitter *committer READ committer WRITE setCommitter NOTIFY committerChanged)
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY textsChanged)
    Q_PROPERTY(QString newPIN READ newPIN WRITE setNewPIN NOTIFY textsChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY textsChanged)
    Q_PROPERTY(bool reset READ reset NOTIFY modeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool showsCurrent READ showsCurrent NOTIFY modeChanged)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY modeChanged)
    Q_PROPERTY(bool showsSecondary READ showsSecondary NOTIFY modeChanged)
    Q_PROPERTY(QString secondaryTitle READ secondaryTitle NOTIFY modeChanged)

public:
    static inline const QString unacceptablePIN = QStringLiteral("请输入 4–6 位数字 PIN。");
    static inline const QString mismatch = QStringLiteral("两次输入的新 PIN 不一致。");
    static inline const QString saved = QStringLiteral("管理员 PIN 已保存。");
    static inline const QString currentTitle = QStringLiteral("当前 PIN");
    static inline const QString newTitle = QStringLiteral("新 PIN（4–6 位数字）");
    static inline const QString confirmationTitle = QStringLiteral("再次输入新 PIN");

    explicit PINEditorForm(QObject *parent = nullptr);

    bool configured() const { return m_configured; }
    void setConfigured(bool configured);
    bool recovery() const { return m_recovery; }
    void setRecovery(bool recovery);
    PINCommitter *committer() const { return m_committer; }
    void setCommitter(PINCommitter *committer);

    QString current() const { return m_current; }
    void setCurrent(const QString &text);
    QString newPIN() const { return m_new; }
    void setNewPIN(const QString &text);
    QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString &text);
    bool reset() const { return m_reset; }
    bool busy() const { return m_busy; }
    QString message() const { return m_message; }

    /// The current-PIN row shows in the change mode only.
    bool showsCurrent() const { return m_configured && !m_reset; }
    QString primaryTitle() const;
    /// "忘记 PIN" / "使用当前 PIN 修改" shows when a PIN exists and recovery is offered.
    bool showsSecondary() const { return m_configured && m_recovery; }
    QString secondaryTitle() const;

    /// The primary button: checks the new PIN, then its repetition; when both pass, starts
    /// the save and returns at once.
    Q_INVOKABLE void submit();
    /// The secondary button: switches between the change and the reset path; empties the
    /// current PIN and the message, keeps the new PIN and its repetition.
    Q_INVOKABLE void toggleReset();

signals:
    void modeChanged();
    void committerChanged();
    void textsChanged();
    void busyChanged();
    void messageChanged();

private:
    QCoro::Task<> savePIN();
    void setBusy(bool busy);
    void setMessage(const QString &message);
    void setTexts(const QString &current, const QString &newPIN, const QString &confirmation);

    bool m_configured = false;
    bool m_recovery = false;
    QPointer<PINCommitter> m_committer;
    QString m_current;
    QString m_new;
    QString m_confirmation;
    bool m_reset = false;
    bool m_busy = false;
    QString m_message;
};

} // namespace kivora
