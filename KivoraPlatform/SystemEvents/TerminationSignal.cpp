#include "KivoraPlatform/SystemEvents/TerminationSignal.h"

#include "KivoraPlatform/SystemEvents/SystemEventsLogging.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace kivora {

namespace {

/// The socket the handler writes to; -1 while no handler is installed.
std::atomic<int> signalSocket{-1};

extern "C" void writeTerminationByte(int)
{
    const int savedErrno = errno;
    const int socket = signalSocket.load(std::memory_order_relaxed);
    if (socket >= 0) {
        const char byte = 1;
        // A full socket already holds an unread request: losing this byte loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(socket, &byte, 1);
    }
    errno = savedErrno;
}

bool setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

TerminationSignal::TerminationSignal(QObject *parent)
    : QObject(parent)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        qCWarning(lcSystemEvents) << "SIGTERM is not handled: no socket pair" << errno;
        return;
    }
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    signalSocket.store(m_writeEnd);
    if (!setHandler(writeTerminationByte)) {
        qCWarning(lcSystemEvents) << "SIGTERM is not handled: the handler was refused" << errno;
        signalSocket.store(-1);
        return;
    }
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::onReadable);
}

TerminationSignal::~TerminationSignal()
{
    if (signalSocket.load() == m_writeEnd) {
        setHandler(SIG_DFL);
        signalSocket.store(-1);
    }
    if (m_readEnd >= 0)
        ::close(m_readEnd);
    if (m_writeEnd >= 0)
        ::close(m_writeEnd);
}

void TerminationSignal::onReadable()
{
    char bytes[64];
    while (::read(m_readEnd, bytes, sizeof bytes) > 0) {
    }
    emit terminationRequested();
}

} // namespace kivora
