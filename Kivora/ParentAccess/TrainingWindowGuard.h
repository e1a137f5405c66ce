#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

namespace kivora {

/// Keeps the child from closing the training window: a close request is refused while
/// the learning lock holds the window, and otherwise answered with a parent verification
/// after which the guard closes the window itself. One verification at a time; none is
/// started while another verification is on screen. Other handlers of the window's close
/// (the application delegate's) see only the close the guard lets through. GUI thread.
class TrainingWindowGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    static inline const QString closeTitle = QStringLiteral("关闭 Kivora 主窗口");

    /// What the guard asks the rest of the program.
    struct Services {
        /// The learning lock holds the window.
        std::function<bool()> learningLockActive;
        /// A verification request is on screen already.
        std::function<bool()> verificationShown;
        /// Proves a parent (title, fingerprint allowed, over the window).
        std::function<QCoro::Task<bool>(QString title, QWindow *window)> authorize;

        /// The shared learning lock, verification request and parent-access model.
        static Services standard();
    };

    explicit TrainingWindowGuard(QObject *parent = nullptr);
    TrainingWindowGuard(Services services, QObject *parent = nullptr);
    ~TrainingWindowGuard() override;

    QWindow *window() const { return m_window; }
    /// Guards `window` from now on (and no longer the window guarded before).
    void setWindow(QWindow *window);

    /// The answer to a close request of `window`: true only for the close the guard starts
    /// after a verified parent; otherwise false, starting that verification when none runs.
    bool askToClose(QWindow *window);
    bool approved() const { return m_approved; }
    bool pending() const { return m_pending; }

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> verifyAndClose(QPointer<QWindow> window);

    Services m_services;
    QPointer<QWindow> m_window;
    bool m_approved = false;
    bool m_pending = false;
};

} // namespace kivora
