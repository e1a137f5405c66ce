// Qt Quick tests of the app shell's views (tst_*.qml beside this file).
#include "tests/Kivora/AppShell/FeedServer.h"
#include "tests/Kivora/QuickTestSupport.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppShellPlugin)

namespace {

// Adds a local web server, the singleton `KivoraTest.FeedServer`, that counts the requests
// the views make.
class Setup : public kivora::test::QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        m_server = new kivora::test::FeedServer;
        qmlRegisterSingletonInstance("KivoraTest", 1, 0, "FeedServer", m_server);
    }

private:
    kivora::test::FeedServer *m_server = nullptr;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(kivora_appshell, Setup)

#include "AppShellQuickTest.moc"
