#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

class ChildSession;
class MacActivityLog;
class MacAdmin;

/// The parents' two set-up steps of a new computer, as the parent centre opened for set-up
/// offers them: the first parent PIN (typed twice), and a child's profile with its nickname
/// and grade. Refusals and failures become `message`, one sentence for the parent; nothing
/// stored changes then. GUI thread.
class ParentSetup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    explicit ParentSetup(QObject *parent = nullptr);
    ParentSetup(ChildSession &session, MacAdmin &admin, MacActivityLog &journal, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    QString message() const { return m_message; }

    /// Stores the first parent PIN of this computer: 4 to 6 digits, typed the same twice.
    /// Refused with "家长 PIN 已设置。" once a PIN exists (changing it needs the current one).
    /// Ignored while another step runs.
    Q_INVOKABLE void setParentPIN(const QString &pin, const QString &confirmation);
    QCoro::Task<bool> setParentPINTask(QString pin, QString confirmation);
    /// Creates an independent profile named `nickname` (trimmed) in `grade` (1 to 6).
    Q_INVOKABLE bool addChild(const QString &nickname, int grade);

signals:
    void busyChanged();
    void messageChanged();
    void parentPINSaved();
    void childAdded(const QString &profileID);

private:
    /// Derives the verifier off the GUI thread and saves it into the parent PIN record.
    QCoro::Task<> storeFirstPIN(QString pin);
    void setBusy(bool busy);
    void setMessage(const QString &message);

    ChildSession &m_session;
    MacAdmin &m_admin;
    MacActivityLog &m_journal;
    bool m_busy = false;
    QString m_message;
};

} // namespace kivora
