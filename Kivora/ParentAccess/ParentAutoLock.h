#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>

namespace kivora {

class SystemEvents;

/// Closes what a parent opened once nobody is at it: while `enabled`, it emits `lock`
/// after `idleLimit` without any key, pointer or wheel input to `window` or to a dialog
/// shown over it (checked every `checkPeriod`; input to other windows, or while no window
/// is set, is not counted); at once when the program stops being the active one (the person
/// switched to another program or session, or the screen locked) unless the desktop's own
/// dialog took the focus (`SystemDialogState`); and at once when the screens or the machine
/// go to sleep or the login session is switched away (`SystemEvents`), which a desktop may
/// do without taking the program's activation first. Idle time is read on the continuous
/// clock (`Clock::current()`), so it counts while the machine sleeps and a test can move it.
/// GUI thread.
class ParentAutoLock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    static constexpr std::chrono::milliseconds standardIdleLimit{120'000};
    static constexpr std::chrono::milliseconds standardCheckPeriod{1'000};

    /// Follows the program's system events (`SystemEvents::shared()`).
    explicit ParentAutoLock(QObject *parent = nullptr);
    ParentAutoLock(std::chrono::milliseconds idleLimit, std::chrono::milliseconds checkPeriod,
                   SystemEvents &events, QObject *parent = nullptr);
    ~ParentAutoLock() override;

    bool enabled() const { return m_enabled; }
    /// Enabling starts the idle time afresh.
    void setEnabled(bool enabled);

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);

signals:
    void enabledChanged();
    void windowChanged();
    void lock();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();
    void applicationStateChanged(Qt::ApplicationState state);
    void followSystemEvents(SystemEvents &events);
    /// The person left: locks when enabled.
    void lockIfEnabled();
    void noteInput();
    bool isInputToWindow(QObject *receiver) const;

    std::chrono::milliseconds m_idleLimit;
    QTimer m_check;
    QPointer<QWindow> m_window;
    /// The continuous-clock time of the last input, in seconds.
    double m_lastInput = 0;
    bool m_enabled = false;
};

} // namespace kivora
