// Qt Quick tests of the history controls (tst_*.qml beside this file).
#include "tests/Kivora/QuickTestSupport.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_NavigationPlugin)

QUICK_TEST_MAIN_WITH_SETUP(kivora_navigation, kivora::test::QuickTestSetup)
