// A program that sets up logging as the application does and then logs one line of each
// kind: a category debug line, an uncategorised debug line, an info line and a warning, and
// an info line and a warning in the web engine's start-up category.
#include "KivoraPlatform/Logging/LoggingCategory.h"
#include "KivoraPlatform/Logging/LoggingSetup.h"

#include <QCoreApplication>

namespace {

KIVORA_LOGGING_CATEGORY(lcProbe, "Probe")
Q_LOGGING_CATEGORY(lcWebEngineProbe, "qt.webenginecontext")

} // namespace

int main(int argc, char *argv[])
{
    kivora::Logging::configure();
    QCoreApplication app(argc, argv);
    qCDebug(lcProbe) << "category debug line";
    qDebug() << "plain debug line";
    qCInfo(lcProbe) << "info line";
    qCWarning(lcProbe) << "warning line";
    qCInfo(lcWebEngineProbe) << "web engine start-up line";
    qCWarning(lcWebEngineProbe) << "web engine warning line";
    return 0;
}
