#pragma once

#include <csignal>
#include <cstdio>
#include <cstring>

#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kivora::test {

/// Prints the call stack of a thread that crashes, then lets the signal end the process as
/// it would have: Qt Quick tests get no crash report from QtTest, and a crash seen once on a
/// loaded machine cannot be run again under a debugger.
inline void reportFatalSignals()
{
    static const auto report = [](int signal) {
        char line[96];
        const int length = std::snprintf(line, sizeof line, "Received signal %d in thread %ld of %ld; its stack:\n",
                                         signal, long(::syscall(SYS_gettid)), long(::getpid()));
        (void)!::write(STDERR_FILENO, line, std::size_t(length));
        void *frames[64];
        ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
        std::signal(signal, SIG_DFL);
        ::raise(signal);
    };
    // The stack walker loads libgcc on first use, which must not happen inside the handler.
    void *warmUp[1];
    ::backtrace(warmUp, 1);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, +report);
}

} // namespace kivora::test
