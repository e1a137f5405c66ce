#pragma once

#include "KivoraPlatform/Defaults/ParentSwitch.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QScreen;
class QQmlEngine;

namespace kivora {

class MacAdmin;
class MacMigration;
class UserDefaults;

/// Holds the child in the learning window while the parent's switch is on: the window
/// covers its whole screen without frame, stays above the others and can be neither
/// closed, minimised, resized nor moved; keyboard and pointer are grabbed so the desktop's
/// window-switching shortcuts never reach the window manager (X11); every other screen is
/// covered by a black window; and when another program's window becomes active the
/// learning window is brought back. A parent switches the lock, or lifts it for this run,
/// only after parent verification. Wayland compositors allow a program neither grabs nor
/// raising itself: there the lock is the full-screen frameless window and the covers.
/// QML sees the shared lock as the singleton `LearningLock`. GUI thread.
class LearningLock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)

public:
    /// The user-defaults key of the learning-lock switch (a bool; missing = off), signed
    /// beside it as a parent's switch (ParentSwitch): an edited value reads as on.
    static inline const QString learningLockEnabledKey = QStringLiteral("learningLock.enabled");
    static inline const QString pauseTitle = QStringLiteral("本次解除学习锁定");
    static inline const QString switchOnTitle = QStringLiteral("开启学习锁定");
    static inline const QString switchOffTitle = QStringLiteral("关闭学习锁定");

    /// What the lock needs of parent access: whether a way of verifying the parent exists,
    /// and the verification itself (title, window to show it over or none).
    struct ParentCheck {
        std::function<bool()> configured;
        std::function<QCoro::Task<bool>(QString title, QWindow *window)> authorize;
    };

    /// How the switch is kept tamper-evident: the keyring's signing key, and what to do when
    /// the stored switch was changed outside the program (journal it).
    struct SwitchGuard {
        ParentSwitch::KeySource keys;
        std::function<void()> reportTampering;
    };

    static LearningLock &shared();
    static LearningLock *create(QQmlEngine *, QJSEngine *);

    /// Verifies the parent with `admin` (Touch ID allowed); the switch is read from the
    /// program's settings.
    explicit LearningLock(MacAdmin &admin, QObject *parent = nullptr);
    /// Reads the switch from `defaults` once, checked with `guard`.
    LearningLock(ParentCheck parentCheck, UserDefaults &defaults, SwitchGuard guard, QObject *parent = nullptr);
    /// Gives a locked window back its state.
    ~LearningLock() override;

    /// The data migration during whose maintenance window the lock leaves the window alone.
    /// Without one the program is never in maintenance.
    void setMigration(MacMigration *migration);

    bool enabled() const { return m_enabled; }
    /// The window is locked now.
    bool active() const { return m_active; }
    /// A parent lifted the lock for this run: no automatic locking while true.
    bool paused() const { return m_paused; }
    /// The learning window, once the application shell handed it over.
    QWindow *window() const { return m_window; }
    /// The black windows over the other screens while locked.
    QList<QWindow *> covers() const;

    /// Takes the learning window: unless it holds it already, gives the previous window
    /// its state back and locks the new one while the switch is on and not paused.
    void refresh(QWindow *window);
    /// Locks the held window when the switch is on, a window is held, it is not locked yet,
    /// a parent can be verified and no migration is under way. Unpauses.
    Q_INVOKABLE void lock();
    /// Gives back everything locking changed; does nothing when nothing is locked.
    void unlock();
    /// Fits the locked window to its screen and covers every other screen afresh.
    void coverScreens();
    /// While locked: asks for the parent ("本次解除学习锁定" over the window) and, when
    /// verified, lifts the lock for this run.
    QCoro::Task<> pause();
    /// Asks for the parent ("开启学习锁定" / "关闭学习锁定") and, when verified, stores
    /// the switch and locks or unlocks. Nothing happens without a way to verify a parent.
    QCoro::Task<> setEnabled(bool on);

    /// For QML: starts `pause()`, which runs on by itself; `active` tells its outcome.
    Q_INVOKABLE void startPause();
    /// For QML: starts `setEnabled(on)`, which runs on by itself; `enabled` tells its outcome.
    Q_INVOKABLE void startSetEnabled(bool on);

signals:
    void enabledChanged();
    void activeChanged();
    void pausedChanged();
    void windowChanged();
    void coversChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// What locking changed on the window, to be given back.
    struct WindowState {
        QRect geometry;
        /// The window was on screen, so `geometry` is the place the window manager gave it;
        /// a window locked as it first shows has only the program's own wish.
        bool placed = false;
        Qt::WindowFlags flags;
        QWindow::Visibility visibility = QWindow::Windowed;
        QSize minimumSize;
        QSize maximumSize;
    };

    void setEnabledValue(bool enabled);
    void setActive(bool active);
    void setPaused(bool paused);
    void setWindow(QWindow *window);
    bool mayLock() const;
    bool maintenance() const;
    /// Sizes the locked window to its whole screen (the main screen when it has none);
    /// the screen, or none when there is no screen.
    QScreen *fitToScreen();
    void restoreWindow(const WindowState &state);
    void removeCovers();
    /// Brings the locked window forward when another program's window became active.
    void bringBack();
    /// Maps, raises and grabs again when another program unmapped or covered the locked
    /// window (X11; checked on a timer, as X tells a program neither reliably).
    void keepOnTop();
    /// Grabs (or releases) keyboard and pointer for the locked window, where the desktop
    /// lets a program do so (X11).
    void holdInput(bool hold);

    ParentCheck m_parentCheck;
    QPointer<MacMigration> m_migration;
    ParentSwitch m_switch;
    bool m_enabled = false;
    bool m_active = false;
    bool m_paused = false;
    QPointer<QWindow> m_window;
    QList<QPointer<QWindow>> m_covers;
    std::optional<WindowState> m_original;
    // X11 drops a grab when the window is unmapped or a menu took it, and another program
    // can unmap or cover the window: grabs and place are taken again on this timer.
    QTimer m_inputHold;
};

} // namespace kivora
