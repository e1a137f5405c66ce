#include "Kivora/ParentAccess/LearningLock.h"

#include "Kivora/DesignSystem/WindowPlacement.h"
#include "Kivora/Migration/MacMigration.h"
#include "Kivora/ParentAccess/LearningLockCover.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/X11InputFocus.h"
#include "Kivora/ParentAccess/X11WindowStanding.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>

namespace kivora {

namespace {

// The buttons a window manager draws in the title bar; the locked window has none.
constexpr Qt::WindowFlags titleBarButtons = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
    | Qt::WindowCloseButtonHint;
// Half a second, so that a window unmapped or covered by another program is back within one.
constexpr std::chrono::milliseconds inputHoldPeriod{500};

/// Only X11 lets a program grab keyboard and pointer for itself.
bool desktopAllowsGrabs()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

/// The window states that give back a saved visibility.
Qt::WindowStates statesFor(QWindow::Visibility visibility)
{
    switch (visibility) {
    case QWindow::Maximized:
        return Qt::WindowMaximized;
    case QWindow::FullScreen:
        return Qt::WindowFullScreen;
    default:
        return Qt::WindowNoState;
    }
}

/// The journal line of a learning-lock switch changed outside the program.
void journalSwitchTampering()
{
    MacActivityLog::shared().record(QStringLiteral("系统"), QStringLiteral("学习锁定开关被改动"),
                                    QStringLiteral("设置文件中的学习锁定开关未经家长验证被改动，已按开启处理。"), nullptr,
                                    ActivityModule::security);
}

} // namespace

LearningLock &LearningLock::shared()
{
    static LearningLock *lock = new LearningLock(MacAdmin::shared());
    return *lock;
}

LearningLock *LearningLock::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

LearningLock::LearningLock(MacAdmin &admin, QObject *parent)
    : LearningLock(ParentCheck{[&admin] { return admin.configured(); },
                               [&admin](QString title, QWindow *window) {
                                   return admin.authorize(std::move(title), true, window);
                               }},
                   UserDefaults::standard(), SwitchGuard{&DeviceSecret::parentSwitchKey, &journalSwitchTampering},
                   parent)
{
}

LearningLock::LearningLock(ParentCheck parentCheck, UserDefaults &defaults, SwitchGuard guard, QObject *parent)
    : QObject(parent)
    , m_parentCheck(std::move(parentCheck))
    , m_switch(defaults, learningLockEnabledKey, false, true, std::move(guard.keys))
{
    const ParentSwitch::Reading reading = m_switch.read();
    m_enabled = reading.value;
    if (reading.verdict == ParentSwitch::Verdict::tampered && guard.reportTampering)
        guard.reportTampering();
    m_inputHold.setInterval(inputHoldPeriod);
    connect(&m_inputHold, &QTimer::timeout, this, [this] {
        keepOnTop();
        holdInput(true);
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            bringBack();
    });
    // A screen plugged in, removed or changed: the window is fitted and the covers rebuilt.
    auto watchScreen = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, &LearningLock::coverScreens);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen *screen) {
        watchScreen(screen);
        coverScreens();
    });
    // Qt moves the windows off a removed screen once this signal is done.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, &LearningLock::coverScreens); });
}

LearningLock::~LearningLock()
{
    unlock();
}

QList<QWindow *> LearningLock::covers() const
{
    QList<QWindow *> windows;
    for (const QPointer<QWindow> &cover : m_covers) {
        if (cover)
            windows << cover;
    }
    return windows;
}

void LearningLock::refresh(QWindow *window)
{
    if (maintenance() || window == m_window)
        return;
    unlock();
    setWindow(window);
    if (m_enabled && !m_paused)
        lock();
}

bool LearningLock::mayLock() const
{
    return m_enabled && m_window && !m_active && m_parentCheck.configured()
        && !maintenance();
}

void LearningLock::setMigration(MacMigration *migration)
{
    m_migration = migration;
}

bool LearningLock::maintenance() const
{
    return m_migration && m_migration->maintenance();
}

void LearningLock::lock()
{
    if (!mayLock())
        return;
    setPaused(false);
    m_original = WindowState{m_window->geometry(), m_window->isExposed(), m_window->flags(),
                             m_window->visibility(), m_window->minimumSize(), m_window->maximumSize()};
    setActive(true);
    RewardPlayer::shared().lockLibraryFullscreen(true);
    m_window->installEventFilter(this);
    // X11 reads "stays on top" and full screen when a window is mapped: they are set while
    // the window is hidden, and it is shown again by bringBack().
    m_window->hide();
    m_window->setFlags((m_original->flags & ~titleBarButtons) | Qt::FramelessWindowHint
                       | Qt::WindowStaysOnTopHint);
    coverScreens();
    bringBack();
}

void LearningLock::coverScreens()
{
    if (!m_active || !m_window)
        return;
    QScreen *screen = fitToScreen();
    if (!screen)
        return;
    removeCovers();
    for (QScreen *other : QGuiApplication::screens()) {
        if (other == screen)
            continue;
        auto *cover = new LearningLockCover(other);
        cover->setWindowStates(Qt::WindowFullScreen);
        cover->setVisible(true);
        m_covers << cover;
    }
    emit coversChanged();
}

QScreen *LearningLock::fitToScreen()
{
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return nullptr;
    // The whole screen, not only the part left free by panels; a fixed size cannot be
    // resized by the window manager.
    const QRect frame = screen->geometry();
    m_window->setMinimumSize(frame.size());
    m_window->setMaximumSize(frame.size());
    m_window->setGeometry(frame);
    m_window->setWindowStates(Qt::WindowFullScreen);
    return screen;
}

void LearningLock::unlock()
{
    if (!m_original)
        return;
    setActive(false);
    RewardPlayer::shared().lockLibraryFullscreen(false);
    removeCovers();
    emit coversChanged();
    if (m_window) {
        holdInput(false);
        m_window->removeEventFilter(this);
        restoreWindow(*m_original);
    }
    m_original.reset();
}

void LearningLock::restoreWindow(const WindowState &state)
{
    // Hidden meanwhile, as when locking, so the window manager reads the old flags again.
    const bool shown = m_window->isVisible();
    m_window->hide();
    m_window->setFlags(state.flags);
    m_window->setMinimumSize(state.minimumSize);
    m_window->setMaximumSize(state.maximumSize);
    m_window->setWindowStates(statesFor(state.visibility));
    if (state.placed) {
        m_window->setGeometry(state.geometry);
    } else {
        // Never placed by the window manager (its title bar would sit above the screen).
        m_window->resize(state.geometry.size());
        WindowPlacement::placeCentred(*m_window);
    }
    if (shown)
        m_window->setVisible(true);
}

void LearningLock::removeCovers()
{
    for (const QPointer<QWindow> &cover : std::as_const(m_covers))
        delete cover.data();
    m_covers.clear();
}

void LearningLock::bringBack()
{
    if (!m_active || !m_window)
        return;
    if (!m_window->isVisible() || m_window->windowStates().testFlag(Qt::WindowMinimized))
        m_window->showFullScreen();
    m_window->raise();
    m_window->requestActivate();
    // A window manager may refuse an activation it did not see coming; X itself does not.
    X11InputFocus::take(m_window);
    holdInput(true);
}

void LearningLock::keepOnTop()
{
    if (!m_active || !m_window || !desktopAllowsGrabs())
        return;
    switch (X11WindowStanding::of(m_window)) {
    case X11WindowStanding::Standing::unmapped:
        // Qt still takes the window for shown: hidden and shown again, it is mapped anew
        // with its full-screen and stay-on-top states.
        m_window->hide();
        m_window->showFullScreen();
        bringBack();
        break;
    case X11WindowStanding::Standing::covered:
        bringBack();
        break;
    default:
        break;
    }
}

void LearningLock::holdInput(bool hold)
{
    if (!desktopAllowsGrabs() || !m_window)
        return;
    if (!hold) {
        m_inputHold.stop();
        m_window->setKeyboardGrabEnabled(false);
        m_window->setMouseGrabEnabled(false);
        return;
    }
    // A grab fails while the window is not on screen yet; the timer tries again.
    if (m_window->isExposed()) {
        m_window->setKeyboardGrabEnabled(true);
        m_window->setMouseGrabEnabled(true);
    }
    m_inputHold.start();
}

bool LearningLock::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_active)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // Neither the window manager nor a shortcut closes the locked window.
        event->ignore();
        return true;
    case QEvent::Expose:
        // Back on screen: X11 ended the grabs when the window was unmapped. Off screen
        // (unmapped or covered by another program): brought back.
        QTimer::singleShot(0, this, [this] {
            if (m_window && !m_window->isExposed())
                keepOnTop();
            holdInput(true);
        });
        break;
    case QEvent::WindowStateChange:
        if (m_window->windowStates().testFlag(Qt::WindowMinimized))
            QTimer::singleShot(0, this, &LearningLock::bringBack);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> LearningLock::pause()
{
    if (!m_active)
        co_return;
    QPointer<LearningLock> self(this);
    QCoro::Task<bool> verification = m_parentCheck.authorize(pauseTitle, m_window);
    const bool verified = co_await verification;
    if (!self || !verified)
        co_return;
    setPaused(true);
    unlock();
}

QCoro::Task<> LearningLock::setEnabled(bool on)
{
    if (on == m_enabled || !m_parentCheck.configured())
        co_return;
    QPointer<LearningLock> self(this);
    QCoro::Task<bool> verification = m_parentCheck.authorize(on ? switchOnTitle : switchOffTitle, nullptr);
    const bool verified = co_await verification;
    if (!self || !verified)
        co_return;
    setEnabledValue(on);
    setPaused(false);
    m_switch.write(on);
    if (on)
        lock();
    else
        unlock();
}

void LearningLock::startPause()
{
    pause();
}

void LearningLock::startSetEnabled(bool on)
{
    setEnabled(on);
}

void LearningLock::setEnabledValue(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void LearningLock::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

void LearningLock::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    emit pausedChanged();
}

void LearningLock::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    m_window = window;
    emit windowChanged();
}

} // namespace kivora
