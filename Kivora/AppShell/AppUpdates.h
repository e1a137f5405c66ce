#pragma once

#include "Kivora/AppShell/AppUpdater.h"
#include "KivoraCore/Foundation/Date.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;


namespace kivora {

/// The program's side of software updates: owns the updater (`controller`, created
/// stopped) and mirrors three of its properties for the views. QML sees the shared
/// instance as the singleton `AppUpdates`.
///
/// What a check finds is shown in the updater's own window ("UpdateAlertWindow"): always
/// after a check a person asked for, and after an automatic check only when a newer
/// release exists. The window is made in the QML engine given to `setUserInterfaceEngine`
/// (the first engine that uses the singleton, unless set before).
class AppUpdates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY
                   automaticallyChecksChanged)
    Q_PROPERTY(bool hasLastCheck READ hasLastCheck NOTIFY lastCheckChanged)
    Q_PROPERTY(QString lastCheckText READ lastCheckText NOTIFY lastCheckChanged)

public:
    /// The program's model on the standard user defaults and the built-in version.
    static AppUpdates &shared();
    static AppUpdates *create(QQmlEngine *engine, QJSEngine *);

    AppUpdates(UserDefaults &defaults, const QVersionNumber &currentVersion, QObject *parent = nullptr);

    AppUpdater &controller() { return m_controller; }

    bool canCheck() const { return m_canCheck; }
    bool automaticallyChecks() const { return m_automaticallyChecks; }
    /// Writes the updater's setting; the mirror then follows.
    void setAutomaticallyChecks(bool on);
    std::optional<Date> lastCheck() const { return m_lastCheck; }
    bool hasLastCheck() const { return m_lastCheck.has_value(); }
    /// "尚未检查更新", or "上次检查：" and the date (abbreviated date, short time).
    QString lastCheckText() const;

    /// The check-for-updates action.
    Q_INVOKABLE void checkForUpdates();

    void setUserInterfaceEngine(QQmlEngine *engine);
    /// The result window once one was shown (for tests).
    QQuickWindow *alertWindow() const { return m_alertWindow; }

signals:
    void canCheckChanged();
    void automaticallyChecksChanged();
    void lastCheckChanged();

private:
    void mirrorController();
    void present(const UpdateCheckResult &result);
    QQuickWindow *makeAlertWindow();

    AppUpdater m_controller;
    bool m_canCheck = false;
    bool m_automaticallyChecks = false;
    std::optional<Date> m_lastCheck;
    QPointer<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_alertWindow;
};

} // namespace kivora
