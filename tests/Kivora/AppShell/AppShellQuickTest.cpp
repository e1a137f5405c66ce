// Qt Quick tests of the app shell's views (tst_*.qml beside this file).
#include "tests/Kivora/QuickTestSupport.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppShellPlugin)

QUICK_TEST_MAIN_WITH_SETUP(kivora_appshell, kivora::test::QuickTestSetup)
