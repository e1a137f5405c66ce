#include "Kivora/App/KivoraMacApp.h"

#include "Kivora/App/AppLogging.h"
#include "Kivora/DesignSystem/WindowPlacement.h"
#include "Kivora/DesignSystem/ApplicationStyle.h"
#include "Kivora/DesignSystem/ReturnKeyButtons.h"
#include "Kivora/DesignSystem/EnvironmentValues.h"
#include "Kivora/DesignSystem/KivoraThemeStore.h"
#include "Kivora/Migration/MacMigration.h"
#include "Kivora/ParentAccess/LearningLock.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/PINChallengeHost.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/MacDiagnostics.h"
#include "KivoraPlatform/SystemEvents/TerminationSignal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QSessionManager>
#include <QTimer>

#include <chrono>
#include <memory>
#include <utility>

namespace kivora {

namespace {

KivoraMacApp *runningApp = nullptr;

/// The longest the launch's finish waits for the training window's first picture.
constexpr std::chrono::milliseconds firstPictureWait{1000};

} // namespace

KivoraMacApp::KivoraMacApp(QQmlApplicationEngine &engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_delegate(AppDelegate::Services::standard())
{
    runningApp = this;
    start();
}

KivoraMacApp::~KivoraMacApp()
{
    qApp->removeEventFilter(this);
    if (runningApp == this)
        runningApp = nullptr;
}

KivoraMacApp *KivoraMacApp::instance()
{
    return runningApp;
}

KivoraMacApp *KivoraMacApp::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(runningApp, QQmlEngine::CppOwnership);
    return runningApp;
}

bool KivoraMacApp::maintenance() const
{
    return MacMigration::shared().maintenance();
}

void KivoraMacApp::start()
{
    followTheme();
    // Every way of asking the program to quit passes the delegate's quit guard.
    qApp->installEventFilter(this);
    // The desktop's ends need no parent PIN and lose nothing under way: the session
    // manager's end of the session is the system's; a SIGTERM the delegate tells apart.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { m_delegate.endWithTheSystem(); });
    auto *termination = new TerminationSignal(this);
    connect(termination, &TerminationSignal::terminationRequested, this,
            [this] { m_delegate.terminationRequested(); });
    if (maintenance())
        return;
    MacDiagnostics::shared().start();
    writeLaunchLine();
}

void KivoraMacApp::writeLaunchLine()
{
    // A failed line is reported, kept as the journal's problem and logged by the journal.
    MacActivityLog::shared().record(QStringLiteral("系统"), QStringLiteral("应用启动"), QString(), nullptr,
                                    ActivityModule::lifecycle);
}

void KivoraMacApp::followTheme()
{
    // Before the first window: the controls' style is fixed at their first import.
    new ApplicationStyle(KivoraThemeStore::shared(), EnvironmentValues::shared(), this);
    // The style's buttons take Return and Enter as well as Space.
    new ReturnKeyButtons(this);
}

void KivoraMacApp::followParentSetup()
{
    // A parent PIN set up while the learning lock is switched on locks the window at once.
    MacAdmin &admin = MacAdmin::shared();
    connect(&admin, &MacAdmin::configuredChanged, this, [&admin] {
        LearningLock &lock = LearningLock::shared();
        if (admin.configured() && lock.enabled() && !lock.paused())
            lock.lock();
    });
}

bool KivoraMacApp::loadScenes()
{
    m_delegate.setOpenTrainingWindow([this] { openTrainingWindow(); });
    m_delegate.setOpenSettingsWindow([this] { openSettingsWindow(); });
    m_trainingWindow = makeWindow(trainingWindowUrl);
    if (!m_trainingWindow)
        return false;
    if (!maintenance())
        followParentSetup();
    QQuickWindow *window = m_trainingWindow;
    connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
        if (visible)
            m_delegate.attachTrainingWindow(window);
    });
    if (window->isVisible())
        m_delegate.attachTrainingWindow(window);
    return true;
}

void KivoraMacApp::finishLaunching()
{
    QQuickWindow *window = m_trainingWindow;
    if (!window || !window->isVisible()) {
        m_delegate.applicationDidFinishLaunching();
        return;
    }
    auto finished = std::make_shared<bool>(false);
    const auto finish = [this, finished] {
        if (std::exchange(*finished, true))
            return;
        m_delegate.applicationDidFinishLaunching();
    };
    // Also for a window that never draws (no screen to draw on).
    connect(window, &QQuickWindow::frameSwapped, this, finish, Qt::SingleShotConnection);
    QTimer::singleShot(firstPictureWait, this, finish);
}

QQuickWindow *KivoraMacApp::makeWindow(const QUrl &url)
{
    QQmlComponent component(&m_engine, url);
    QObject *object = component.create();
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        qCCritical(lcApp) << "Window not made:" << url << component.errorString();
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    static_cast<QObject *>(window)->setParent(this);
    PINChallengeHost::shared().addHost(window);
    return window;
}

void KivoraMacApp::openTrainingWindow()
{
    if (m_trainingWindow)
        AppDelegate::presentWindow(m_trainingWindow);
}

void KivoraMacApp::openSettingsWindow()
{
    if (!m_settingsWindow)
        m_settingsWindow = makeWindow(settingsWindowUrl);
    // Over the training window, inside the screen's free area, each time it opens anew.
    if (m_settingsWindow && !m_settingsWindow->isVisible())
        WindowPlacement::placeCentred(*m_settingsWindow, m_trainingWindow);
    AppDelegate::presentWindow(m_settingsWindow);
}

void KivoraMacApp::quit()
{
    m_delegate.terminate();
}

void KivoraMacApp::openSettings()
{
    m_delegate.settingsFromMenu();
}

bool KivoraMacApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit) {
        m_delegate.terminate();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kivora
