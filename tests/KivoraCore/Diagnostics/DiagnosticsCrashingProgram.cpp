// A run of the program that starts crash reporting as the application does and then
// dies of a segmentation fault.
#include "KivoraCore/Diagnostics/MacDiagnostics.h"
#include "KivoraPlatform/CrashReporting/CrashReporter.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    kivora::MacDiagnostics::shared().start();
    if (!kivora::CrashReporter::shared().isRunning())
        return 2;
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    return 3;
}
