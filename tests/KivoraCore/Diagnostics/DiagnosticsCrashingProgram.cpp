// A run of the program that starts crash reporting as the application does and then
// dies of a segmentation fault.
#include "KivoraCore/Diagnostics/MacDiagnostics.h"
#include "KivoraPlatform/CrashReporting/CrashReporter.h"

#include <QCoreApplication>

namespace {

// The fault is meant: the undefined behaviour sanitizer (scripts/test-sanitizers) would stop
// the program before the signal that crash reporting is there for.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void dieOfASegmentationFault()
{
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    kivora::MacDiagnostics::shared().start();
    if (!kivora::CrashReporter::shared().isRunning())
        return 2;
    dieOfASegmentationFault();
    return 3;
}
