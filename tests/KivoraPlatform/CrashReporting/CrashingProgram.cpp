// A program that installs the crash handler into the folder given as its first argument and
// then fails with the fatal signal named by its second: "segv", "abort", "fpe", "ill", "bus".
#include "KivoraPlatform/CrashReporting/CrashHandler.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>

namespace {

// The faults are meant: the undefined behaviour sanitizer (scripts/test-sanitizers) would stop
// the program before the signal that the crash handler is there for.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void failWith(const QByteArray &kind)
{
    if (kind == "segv") {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (kind == "abort") {
        std::abort();
    } else if (kind == "fpe") {
        // Both operands unknown to the compiler, so a real division runs.
        volatile int dividend = 7;
        volatile int zero = 0;
        volatile int quotient = dividend / zero;
        (void)quotient;
    } else if (kind == "ill") {
        __builtin_trap();
    } else if (kind == "bus") {
        std::raise(SIGBUS);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3 || !kivora::CrashHandler::install(QString::fromLocal8Bit(argv[1])))
        return 2;
    failWith(argv[2]);
    return 3;
}
