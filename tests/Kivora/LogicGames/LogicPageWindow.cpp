// The logic page of one puzzle alone in a window, over a fresh training database in the
// process's own HOME: what the screen-reader test starts and reads.
//   logic-page-window <kind 0-3>
#include "Kivora/DesignSystem/DesignSystemFonts.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml/qqmlextensionplugin.h>

// These macros link the static QML plugins in; the QML text below imports one of these modules by
// name.
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LogicGamesPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("logic-page-window"));
    kivora::AppPaths::configure(false);
    kivora::DesignSystemFonts::loadIconFont();
    // A missing or non-numeric argument gives 0, the seating puzzle.
    const int kind = QCoreApplication::arguments().value(1).toInt();

    kivora::testing::LedgerStore ledger;
    // The empty deleter leaves ownership with the ledger, which is declared first and so outlives
    // this handle and the trainer.
    const std::shared_ptr<kivora::TrainingStore> store(&ledger.store(), [](kivora::TrainingStore *) {});
    kivora::Trainer trainer([&store] { return store; }, [] { return true; });
    trainer.openStore();

    // Declared after the trainer, so the engine and its page are destroyed while the object they
    // point to still exists.
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Both properties are set before loadData, because the page's bindings look them up while it
    // is being created.
    engine.rootContext()->setContextProperty(QStringLiteral("childStore"), &trainer);
    engine.rootContext()->setContextProperty(QStringLiteral("logicKind"), kind);
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Window
        import Kivora.LogicGames
        Window {
            visible: true
            width: 900
            height: 760
            title: "logic-page-window"
            LogicGamePage { anchors.fill: parent; kind: logicKind; store: childStore; active: true }
        }
    )");
    // Broken QML leaves no root object; a non-zero exit code then ends the process instead of an
    // invisible one running on.
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
