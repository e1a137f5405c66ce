// Qt Quick tests of the mini-game area and its shared pieces (tst_*.qml beside this file).
#include "tests/Kivora/QuickTestSupport.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_MiniGamesPlugin)

QUICK_TEST_MAIN_WITH_SETUP(kivora_mini_games, kivora::test::QuickTestSetup)
