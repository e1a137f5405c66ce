#pragma once

#include "KivoraPlatform/SystemInfo/SystemInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class MacActivityLog;
class PINChallengeHost;

/// Parent access on this computer: whether a parent PIN is set up, the login item, and the
/// one local parent check (`authorize`) that protected actions await. Touch ID is not
/// available here, so the check always asks for the PIN. QML sees the shared model as the
/// singleton `MacAdmin`. GUI thread.
class MacAdmin : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool configured READ configured NOTIFY configuredChanged)
    Q_PROPERTY(QString loginMessage READ loginMessageText NOTIFY loginMessageChanged)
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)

public:
    static inline const QString pinPrompt = QStringLiteral("请输入管理员 PIN");

    static MacAdmin &shared();
    static MacAdmin *create(QQmlEngine *, QJSEngine *);

    /// Reads whether a parent PIN is set.
    MacAdmin(PINChallengeHost &challenge, MacActivityLog &journal, QObject *parent = nullptr);

    /// True while a parent PIN is set up on this computer.
    bool configured() const { return m_configured; }
    /// Reads the parent PIN record again; an unreadable record leaves the flag as it was.
    void refresh();

    QString loginMessageText() const { return m_loginMessage.value_or(QString()); }
    QString problemText() const { return m_problem.value_or(QString()); }

    /// Where the login item stood at the last look (at creation and around each registration).
    SystemInfo::LoginItemStatus loginStatus() const { return m_loginStatus; }

    /// Makes the program start when the user logs in (the autostart entry), unless the entry
    /// is already enabled or switched off by the person in the desktop's settings, which
    /// stays their choice. A written entry is journaled under management; a failure is
    /// kept as "无法注册登录项：" and its text.
    void registerLoginItem();

    /// Proves a parent with the local parent PIN over `window` (or over the visible host
    /// window): true when verified, and at once when no parent PIN is set. Every attempt
    /// and its end are journaled.
    QCoro::Task<bool> authorize(QString title, bool allowTouch, QWindow *window);

signals:
    void configuredChanged();
    void loginStatusChanged();
    void loginMessageChanged();
    void problemChanged();

private:
    /// Loads the record again and checks `pin` on it off the GUI thread; journals the
    /// outcome. Throws the refusal's text.
    QCoro::Task<> verifyPIN(QString title, QString pin);
    void journal(const QString &action, const QString &detail) const;
    bool journalSuccess(const QString &detail) const;
    void setConfigured(bool configured);
    void readLoginStatus();
    void writeLoginItem();
    void setLoginMessage(const std::optional<QString> &message);
    void setProblem(const std::optional<QString> &problem);

    PINChallengeHost &m_challenge;
    MacActivityLog &m_journal;
    bool m_configured = false;
    SystemInfo::LoginItemStatus m_loginStatus = SystemInfo::LoginItemStatus::notRegistered;
    std::optional<QString> m_loginMessage;
    std::optional<QString> m_problem;
};

} // namespace kivora
