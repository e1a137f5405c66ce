#pragma once

#include <QAbstractSocket>
#include <QObject>

#include <coroutine>

namespace kivora {

/// Lets one coroutine wait for the next event of a socket that a transfer cares about:
/// data arrived, bytes were written, the state changed, the connection failed. The waiting
/// coroutine is resumed once, from the event loop, however many events came together; it
/// then looks at the socket again. Lives as the socket's child.
class MigrationSocketEvents : public QObject {
    Q_OBJECT

public:
    explicit MigrationSocketEvents(QAbstractSocket *socket);

    struct Awaiter {
        MigrationSocketEvents *events;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { events->m_waiting = waiting; }
        void await_resume() const noexcept {}
    };

    /// `co_await events->next()` returns after the socket's next event.
    Awaiter next() { return Awaiter{this}; }

private:
    void wake();

    std::coroutine_handle<> m_waiting;
    bool m_resumeScheduled = false;
};

} // namespace kivora
