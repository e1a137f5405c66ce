// Qt Quick tests of the logic page, its four boards and its tabs in the mini-game area (tst_*.qml beside this file).
#include "tests/Kivora/LogicGames/LogicGamesQuickSupport.h"
#include "tests/Kivora/QuickTestSupport.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LogicGamesPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_MiniGamesPlugin)

namespace {

// Rounds, moves and training stores for the tests, as `KivoraTest.LogicTest`.
class Setup : public kivora::test::QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        m_support = std::make_unique<kivora::test::LogicGamesQuickSupport>();
        qmlRegisterSingletonInstance("KivoraTest", 1, 0, "LogicTest", m_support.get());
    }

private:
    std::unique_ptr<kivora::test::LogicGamesQuickSupport> m_support;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(kivora_logic_games, Setup)

#include "LogicGamesQuickTest.moc"
