/*
 * Puts the updater in front of QML: it mirrors the updater's state into properties of its own and
 * shows check results in an alert window. Calls from the interface pass to m_controller, whose
 * signals bring back changed values and finished checks. The window is made from QML when the
 * first result has to be shown, which needs an engine set beforehand, and serves later results as
 * well.
 */
#include "Kivora/AppShell/AppUpdates.h"

#include "Kivora/AppShell/AppBundleInfo.h"
#include "Kivora/AppShell/AppShellLogging.h"
#include "Kivora/AppShell/UpdateOutcome.h"
#include "Kivora/DesignSystem/QmlSingleton.h"
#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>

namespace kivora {

namespace {

const QUrl alertWindowUrl(QStringLiteral("qrc:/qt/qml/Kivora/AppShell/UpdateAlertWindow.qml"));

} // namespace

AppUpdates &AppUpdates::shared()
{
    // Never deleted, so no destructor runs during static teardown, when the Qt application may
    // already be gone.
    static AppUpdates *updates = new AppUpdates(UserDefaults::standard(), AppBundleInfo::main().version());
    return *updates;
}

AppUpdates *AppUpdates::create(QQmlEngine *engine, QJSEngine *)
{
    AppUpdates *updates = sharedForQml(shared());
    // An engine that is already set stays; a later one asking for the singleton does not replace
    // it.
    if (!updates->m_engine)
        updates->setUserInterfaceEngine(engine);
    return updates;
}

AppUpdates::AppUpdates(UserDefaults &defaults, const QVersionNumber &currentVersion, QObject *parent)
    : QObject(parent), m_controller(defaults, currentVersion)
{
    mirrorController();
    connect(&m_controller, &AppUpdater::checkFinished, this,
            [this](const UpdateCheckResult &result, bool userInitiated) {
                // An automatic check that finds nothing new or fails opens no window; the updater
                // only logs it.
                if (userInitiated || result.outcome == UpdateCheckResult::Outcome::updateAvailable)
                    present(result);
            });
}

// Each mirror takes the current value now and every later one.
void AppUpdates::mirrorController()
{
    // Comparing first means bindings are notified only when the value really changed.
    const auto mirrorCanCheck = [this] {
        if (m_controller.canCheckForUpdates() == m_canCheck)
            return;
        m_canCheck = m_controller.canCheckForUpdates();
        emit canCheckChanged();
    };
    const auto mirrorAutomatic = [this] {
        if (m_controller.automaticallyChecksForUpdates() == m_automaticallyChecks)
            return;
        m_automaticallyChecks = m_controller.automaticallyChecksForUpdates();
        emit automaticallyChecksChanged();
    };
    const auto mirrorLastCheck = [this] {
        if (m_controller.lastUpdateCheckDate() == m_lastCheck)
            return;
        m_lastCheck = m_controller.lastUpdateCheckDate();
        emit lastCheckChanged();
    };
    // Run once by hand, because values loaded by the updater's constructor were set before these
    // connections existed.
    mirrorCanCheck();
    mirrorAutomatic();
    mirrorLastCheck();
    connect(&m_controller, &AppUpdater::canCheckForUpdatesChanged, this, mirrorCanCheck);
    connect(&m_controller, &AppUpdater::automaticallyChecksForUpdatesChanged, this, mirrorAutomatic);
    connect(&m_controller, &AppUpdater::lastUpdateCheckDateChanged, this, mirrorLastCheck);
}

void AppUpdates::setAutomaticallyChecks(bool on)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // The mirrored value is not touched here; it follows through the updater's change signal.
    m_controller.setAutomaticallyChecksForUpdates(on);
}

QString AppUpdates::lastCheckText() const
{
    if (!m_lastCheck)
        return QStringLiteral("尚未检查更新");
    return QStringLiteral("上次检查：") +
           chineseFormatted(*m_lastCheck, DateStyle::Abbreviated, TimeStyle::Shortened, QTimeZone::systemTimeZone());
}

void AppUpdates::checkForUpdates()
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_controller.checkForUpdates();
}

void AppUpdates::setUserInterfaceEngine(QQmlEngine *engine)
{
    m_engine = engine;
}

void AppUpdates::present(const UpdateCheckResult &result)
{
    QQuickWindow *window = m_alertWindow ? m_alertWindow.data() : makeAlertWindow();
    if (!window) {
        qCInfo(lcAppShell) << "No window to show the update check in";
        return;
    }
    // Every property is written each time, because the window may still hold an earlier result.
    // After a failure, an up-to-date result clears the failure text and leaves the release fields
    // empty.
    window->setProperty("outcome", UpdateOutcome::nameOf(result.outcome));
    window->setProperty("currentVersion", m_controller.currentVersion().toString());
    window->setProperty("newVersion", result.release ? result.release->versionText : QString());
    window->setProperty("releaseNotes", result.release ? result.release->notes : QString());
    window->setProperty("releasePage", result.release ? result.release->page : QUrl());
    window->setProperty("failure", result.failure);
    window->show();
    window->raise();
    window->requestActivate();
}

QQuickWindow *AppUpdates::makeAlertWindow()
{
    if (!m_engine)
        return nullptr;
    QQmlComponent component(m_engine, alertWindowUrl);
    QObject *object = component.create();
    // The cast gives null both when creation failed and when the root object is not a window;
    // deleting the object below is harmless in the first case, where it is null.
    m_alertWindow = qobject_cast<QQuickWindow *>(object);
    if (!m_alertWindow) {
        qCWarning(lcAppShell) << "The update window could not be made:" << component.errorString();
        delete object;
        return nullptr;
    }
    // Keeps the JavaScript garbage collector from destroying a window that C++ still uses; the
    // parent set next deletes it instead.
    QJSEngine::setObjectOwnership(m_alertWindow, QJSEngine::CppOwnership);
    // The cast is needed because QWindow has its own setParent, which takes a window and hides the
    // one of QObject.
    static_cast<QObject *>(m_alertWindow.data())->setParent(this);
    return m_alertWindow;
}

} // namespace kivora
