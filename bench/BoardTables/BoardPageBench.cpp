// From starting to load a board page until its first board is drawn (the page loaded, its
// "ready" answered, the table's state pushed and rendered), beside the load of an empty page
// in the same web view, alternating so that both see the same warmed web engine. The empty
// page lies beside the board pages in the resources: a page of another origin (a data:
// address) would make each load switch the web engine's renderer process. Blank data: pages
// one after another are timed for reference: that is what a navigation costs without a
// renderer switch. The board
// is a Gomoku table against the computer, and every board page is timed once more at the end.
#include "KivoraCore/BoardTables/JunqiResources.h"
#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Kivora_BoardTablePlugin)

using namespace kivora;

namespace {

constexpr int benchRounds = 20;

// The web board's parts (bridge, channel, off-the-record profile, web view) as the program
// puts them together, without its hold on navigation, so that the empty page may load in
// the same view.
const char *const benchBoardView = R"(
import QtQuick
import QtWebChannel
import QtWebEngine
import Kivora.BoardTable

Item {
    id: root
    width: 900
    height: 900
    property string kind: "gomoku"
    property string boardState: ""
    property bool loadingBoard: false
    property real startedAt: 0
    property real readyAt: 0
    signal done()

    function loadEmpty() {
        loadingBoard = false
        web.url = "qrc:/Web/bench/empty.html"
    }
    // A page of no origin of its own, which the web engine loads in the renderer it has.
    function loadBlank(round) {
        loadingBoard = false
        web.url = "data:text/html,<html><body></body></html><!--" + round + "-->"
    }
    function loadBoard() {
        loadingBoard = true
        startedAt = Date.now()
        web.url = bridge.pageAddress
    }

    BoardBridge {
        id: bridge
        kind: root.kind
        state: root.boardState
        connected: true
        onReadyChanged: if (ready) root.readyAt = Date.now()
        onEvaluate: script => {
            web.runJavaScript(script)
            web.runJavaScript("document.querySelectorAll('[role=gridcell]').length", count => {
                if (root.loadingBoard && count > 0)
                    root.done()
            })
        }
    }
    WebChannel {
        id: channel
        Component.onCompleted: channel.registerObject("junqi", bridge.channel)
    }
    WebEngineProfile {
        id: benchProfile
        offTheRecord: true
    }
    WebEngineView {
        id: web
        anchors.fill: parent
        profile: benchProfile
        webChannel: channel
        onNavigationRequested: request => {
            if (request.isMainFrame)
                bridge.pageLoading()
        }
        onLoadingChanged: info => {
            if (!root.loadingBoard && info.status === WebEngineView.LoadSucceededStatus)
                web.runJavaScript("document.readyState", () => root.done())
        }
    }
}
)";

/// Milliseconds from `start` until the view signals done; -1 after a minute without.
double timeUntilDone(QObject *view, const std::function<void()> &start)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    const QMetaObject::Connection done = QObject::connect(view, SIGNAL(done()), &loop, SLOT(quit()));
    limit.start(60000);
    QElapsedTimer timer;
    timer.start();
    start();
    const int failed = loop.exec();
    QObject::disconnect(done);
    return failed ? -1 : timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The child's board of a new table of `kind` against the computer, as the store opens it.
QString startingState(TrainingStore &store, BoardGameKind kind)
{
    return BoardRoomStore::openBoardRoom(store, kind, JunqiMode::computer, std::nullopt, ComputerDifficulty::low,
                                         GoBoardSize::nineteen)
        .pageState(false);
}

} // namespace

int main(int argc, char **argv)
{
    // The web engine's profile and caches stay in a home of the run's own.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QDir(home.path()).mkdir(QStringLiteral("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("runtime"))));
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::printf("Machine shared with other engineers' builds: figures are noisy; ratios are the measure.\n");

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(benchBoardView, QUrl(QStringLiteral("qrc:/bench/BoardPageBench.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(900, 900);
    qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
    window.show();

    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    TrainingStore store(home.filePath(QStringLiteral("training.sqlite")), key, false, std::nullopt, false, std::nullopt);
    const QString gomokuState = startingState(store, BoardGameKind::gomoku);
    root->setProperty("boardState", gomokuState);
    const auto loadBoard = [&] { QMetaObject::invokeMethod(root.get(), "loadBoard"); };
    const auto loadEmpty = [&] { QMetaObject::invokeMethod(root.get(), "loadEmpty"); };
    // Warm-up: the web engine's processes start with the first load.
    timeUntilDone(root.get(), loadEmpty);
    timeUntilDone(root.get(), loadBoard);

    std::vector<double> board;
    std::vector<double> empty;
    std::vector<double> ready;
    for (int round = 0; round < benchRounds; ++round) {
        empty.push_back(timeUntilDone(root.get(), loadEmpty));
        board.push_back(timeUntilDone(root.get(), loadBoard));
        ready.push_back(root->property("readyAt").toDouble() - root->property("startedAt").toDouble());
    }
    if (std::count(board.begin(), board.end(), -1.0) + std::count(empty.begin(), empty.end(), -1.0) > 0) {
        std::fprintf(stderr, "a page never finished loading\n");
        return 1;
    }
    std::printf("gomoku board: load start to first board drawn: median %7.1f ms (slowest %7.1f)\n", median(board),
                *std::max_element(board.begin(), board.end()));
    std::printf("    of which load start to the page's \"ready\": median %7.1f ms\n", median(ready));
    std::printf("  anchor: empty page load in the same web view: median %7.1f ms (slowest %7.1f)\n", median(empty),
                *std::max_element(empty.begin(), empty.end()));
    std::printf("  board / empty page: %5.2f x (goal <= 2 x)\n", median(board) / median(empty));

    // For reference: blank pages following each other in the renderer process they share.
    std::vector<double> blank;
    for (int round = 0; round < benchRounds; ++round) {
        blank.push_back(timeUntilDone(root.get(), [&] {
            QMetaObject::invokeMethod(root.get(), "loadBlank", Q_ARG(QVariant, round));
        }));
    }
    std::printf("  reference: a data: blank page after another, no renderer switch: median %7.1f ms\n", median(blank));

    // Each game's board is set while the empty page shows, so that no board page is handed
    // another game's board.
    timeUntilDone(root.get(), loadEmpty);
    for (const BoardGameKind kind : BoardGameKind::allCases()) {
        root->setProperty("kind", kind.rawValue());
        root->setProperty("boardState", kind == BoardGameKind::gomoku ? gomokuState : startingState(store, kind));
        std::vector<double> times;
        for (int round = 0; round < 5; ++round) {
            times.push_back(timeUntilDone(root.get(), loadBoard));
            timeUntilDone(root.get(), loadEmpty);
        }
        std::printf("  %-8s first board drawn: median %7.1f ms\n", qPrintable(kind.rawValue()), median(times));
    }
    root.reset();
    return 0;
}
