#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class MacAdmin;

/// Holds the child in the training window while the parent's learning-lock switch is on:
/// the window it holds stays full screen and on top until a parent lifts the lock for now
/// (`unlockWithParent`). QML sees the shared lock as the singleton `LearningLock`.
/// GUI thread.
class LearningLock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    static inline const QString unlockReason = QStringLiteral("本次解除学习锁定");

    static LearningLock &shared();
    static LearningLock *create(QQmlEngine *, QJSEngine *);

    explicit LearningLock(MacAdmin &admin, QObject *parent = nullptr);

    /// The parent's learning-lock switch.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    /// A parent lifted the lock for now.
    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    /// The window is locked now.
    bool active() const { return m_active; }
    QWindow *window() const { return m_window; }

    /// Locks the window it holds: full screen, on top.
    void lock();
    /// Gives the window back its flags and size.
    void unlock();
    /// Takes `window` unless it already holds it, releasing the one before, and locks it
    /// while the switch is on and not paused.
    void refresh(QWindow *window);
    /// While locked: asks a parent (over the locked window) and, once verified, pauses the
    /// lock and unlocks.
    Q_INVOKABLE void unlockWithParent();
    QCoro::Task<> unlockWithParentTask();

signals:
    void enabledChanged();
    void pausedChanged();
    void activeChanged();

private:
    void setActive(bool active);

    MacAdmin &m_admin;
    QPointer<QWindow> m_window;
    Qt::WindowFlags m_savedFlags;
    QWindow::Visibility m_savedVisibility = QWindow::Windowed;
    bool m_enabled = false;
    bool m_paused = false;
    bool m_active = false;
};

} // namespace kivora
