#include "KivoraPlatform/Paths/AppPaths.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

// The application's own QML modules, linked in statically.
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppShellPlugin)

namespace {

bool hasArgument(int argc, char **argv, const char *wanted)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], wanted) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Decided before anything can touch the disk, so an isolated run never sees real data.
    kivora::AppPaths::configure(hasArgument(argc, argv, kivora::AppPaths::isolatedLaunchArgument));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivora"));
    QApplication::setOrganizationName(QStringLiteral("Kivora"));
    QApplication::setDesktopFileName(QStringLiteral("kivora"));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Kivora/qml/TrainingWindow.qml")));
    return QApplication::exec();
}
