#pragma once

#include "Kivora/App/AppDelegate.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlApplicationEngine;
class QQmlEngine;

namespace kivora {

/// The application object: creates the delegate, starts crash reporting and writes the
/// launch line (unless a migration holds the data), has the chosen theme style the views
/// and the standard controls, and owns the two windows: the training window (id
/// "training", 1120 × 780, at least 920 × 640) and the settings window (880 × 580).
/// QML sees it as the singleton `KivoraMacApp`. GUI thread.
class KivoraMacApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool maintenance READ maintenance CONSTANT)

public:
    static inline const QString trainingWindowID = QStringLiteral("training");
    static inline const QUrl trainingWindowUrl = QUrl(QStringLiteral("qrc:/Kivora/TrainingWindow.qml"));
    static inline const QUrl settingsWindowUrl = QUrl(QStringLiteral("qrc:/qt/qml/Kivora/App/SettingsWindow.qml"));

    /// The start: the delegate over the program's services, then (outside maintenance)
    /// crash reporting and the launch line.
    explicit KivoraMacApp(QQmlApplicationEngine &engine, QObject *parent = nullptr);
    ~KivoraMacApp() override;

    /// The running application object (null before it is made).
    static KivoraMacApp *instance();
    static KivoraMacApp *create(QQmlEngine *, QJSEngine *);

    AppDelegate &delegate() { return m_delegate; }
    bool maintenance() const;

    /// Makes the training window and hands the open actions to the delegate. False when
    /// the window cannot be made.
    bool loadScenes();
    /// Has the delegate finish the launch (status item, updater, the system's events, the
    /// family refresh) once the training window has shown its first picture, so that none
    /// of it holds that picture back; at once without a shown window, and after a second at
    /// the latest.
    void finishLaunching();

    QQuickWindow *trainingWindow() const { return m_trainingWindow; }
    QQuickWindow *settingsWindow() const { return m_settingsWindow; }

    /// The quit command (Ctrl+Q): goes through the delegate's quit guard.
    Q_INVOKABLE void quit();
    Q_INVOKABLE void openSettings();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void writeLaunchLine();
    void followTheme();
    void followParentSetup();
    void openTrainingWindow();
    void openSettingsWindow();
    QQuickWindow *makeWindow(const QUrl &url);

    QQmlApplicationEngine &m_engine;
    AppDelegate m_delegate;
    QPointer<QQuickWindow> m_trainingWindow;
    QPointer<QQuickWindow> m_settingsWindow;
};

} // namespace kivora
