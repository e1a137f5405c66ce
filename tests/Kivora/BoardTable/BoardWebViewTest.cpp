#include "Kivora/BoardTable/BoardBridge.h"
#include "Kivora/MiniGames/GameTablePageModel.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/Kivora/BoardTable/BoardPageProbe.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QAccessible>
#include <QImage>
#include <QRegularExpression>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_MiniGamesPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_BoardTablePlugin)

using namespace kivora;
using namespace kivora::testing;

// As in the program: the web engine comes in after the application object exists.
[[maybe_unused]] static const bool boardWebViewSharesContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

namespace {

constexpr int boardPageWait = 60'000;

/// The table page of one board game in a window, for a signed-in child on a fresh
/// training database.
struct BoardTableWindow {
    TrainingFile file;
    std::shared_ptr<TrainingStore> store{file.open()};
    QUuid profile = QUuid::createUuid();
    QQuickView window;

    explicit BoardTableWindow(BoardGameKind kind)
    {
        window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.resize(1000, 900);
        window.setInitialProperties({{"kind", kind.rawValue()}, {"profileID", profile.toString(QUuid::WithoutBraces)},
                                     {"active", true}});
        window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/MiniGames/GameTablePage.qml")));
        JunqiHost &host = JunqiHosts::shared().host(profile, store);
        for (const BoardGameKind each : BoardGameKind::allCases())
            host.table(each).setSignedIn([this](const QUuid &child) { return child == profile; });
        if (GameTablePageModel *page = model())
            page->setStore(store);
    }

    GameTablePageModel *model() const
    {
        return window.rootObject() ? window.rootObject()->property("model").value<GameTablePageModel *>() : nullptr;
    }
    QQuickItem *webView() const
    {
        return window.rootObject() ? window.rootObject()->findChild<QQuickItem *>(QStringLiteral("boardWebView"))
                                   : nullptr;
    }
    QQuickItem *board() const
    {
        QQuickItem *view = webView();
        return view ? view->parentItem() : nullptr;
    }
};

} // namespace

/// Each of the seven board pages in the program's web view, at a table against the computer
/// at the low level: it loads and shows the starting position, a legal move made with the
/// page's own clicks is applied, the computer answers, and an illegal move comes back with
/// the rule's sentence on the page while the table stays where it was.
class BoardWebViewTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { JunqiHosts::shared().stopAll(); }

    void everyGamePlaysAgainstTheComputer_data()
    {
        QTest::addColumn<int>("kind");
        // Pattern of the screen-reader names of occupied cells, and how many there are at the start.
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<int>("startingPieces");
        // Run once before the first move (Junqi's layout is declared ready).
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("legalMove");
        QTest::addColumn<QString>("illegalMove");
        QTest::addColumn<QString>("refusal");
        // Pattern of the name of the cell the computer's answer lands on, after the answer
        // (in Junqi a piece may fall with the one it meets: any name).
        QTest::addColumn<QString>("landing");
        // Pattern of the end of what the computer's answer tells: the child's turn, after
        // Reversi's score.
        QTest::addColumn<QString>("answerEnd");

        const QString firstEmpty = QStringLiteral("boardTest.click(boardTest.firstCell('，空$'))");
        const QString pickedPiece = QStringLiteral(
            "(function (legal) { const from = Object.keys(legal).find(function (key) { return legal[key].length > 0; });"
            " boardTest.click(Number(from)); boardTest.click(legal[from][0]); return true; })");
        const QString chessMove = QStringLiteral(
            "(function (move) { boardTest.click(move.from); boardTest.click(move.to); return true; })"
            "(boardTest.state().game.legal[0])");
        const QString ontoItself = QStringLiteral(
            "(function (from) { KivoraBoard.play({ type: 'move', from: from, to: from }); return true; })");

        QTest::newRow("junqi") << int(BoardGameKind::junqi) << QStringLiteral("，(红方|蓝方)") << 50
                               << QStringLiteral("boardTest.button('布阵完成')")
                               << pickedPiece + QStringLiteral("(boardTest.state().legal)")
                               << ontoItself + QStringLiteral("(Number(Object.keys(boardTest.state().legal)[0]))")
                               << QStringLiteral("这一步走不到，请选择亮起的位置") << QStringLiteral("，") << QStringLiteral("。轮到你走棋。$");
        QTest::newRow("gomoku") << int(BoardGameKind::gomoku) << QStringLiteral("，(黑子|白子)") << 0 << QString()
                                << firstEmpty
                                << QStringLiteral("KivoraBoard.play({ type: 'place', to: boardTest.state().game.moves[0] })")
                                << QStringLiteral("这个交叉点已经有棋子了。") << QStringLiteral("，白子$") << QStringLiteral("。轮到你走棋。$");
        QTest::newRow("reversi") << int(BoardGameKind::reversi) << QStringLiteral("，(黑棋|白棋)") << 4 << QString()
                                 << QStringLiteral("boardTest.click(boardTest.state().game.legal[0])") << firstEmpty
                                 << QStringLiteral("请落在能夹住对方棋子的空格。") << QStringLiteral("，白棋$") << QStringLiteral("，翻转 \\d+ 枚。黑 \\d+ : 白 \\d+。轮到你走棋。$");
        QTest::newRow("jungle") << int(BoardGameKind::jungle) << QStringLiteral("，(红方|蓝方)(?!兽穴|陷阱)") << 16
                                << QString() << pickedPiece + QStringLiteral("(boardTest.state().game.legal)")
                                << ontoItself + QStringLiteral("(Number(Object.keys(boardTest.state().game.legal)[0]))")
                                << QStringLiteral("请选择己方棋子和它能到达的格子。") << QStringLiteral("，(红方|蓝方)") << QStringLiteral("。轮到你走棋。$");
        QTest::newRow("xiangqi") << int(BoardGameKind::xiangqi) << QStringLiteral("，(红方|黑方)") << 32 << QString()
                                 << chessMove << ontoItself + QStringLiteral("(boardTest.state().game.legal[0].from)")
                                 << QStringLiteral("请选择己方棋子和合法落点。") << QStringLiteral("，黑方") << QStringLiteral("。轮到你走棋。$");
        QTest::newRow("chess") << int(BoardGameKind::chess) << QStringLiteral("，(白方|黑方)") << 32 << QString()
                               << chessMove << ontoItself + QStringLiteral("(boardTest.state().game.legal[0].from)")
                               << QStringLiteral("请选择合法走法，兵到底线时还需选择升变棋子。") << QStringLiteral("，黑方") << QStringLiteral("。轮到你走棋。$");
        QTest::newRow("go") << int(BoardGameKind::go) << QStringLiteral("，(黑子|白子)") << 0 << QString() << firstEmpty
                            << QStringLiteral("KivoraBoard.play({ type: 'place', to: boardTest.firstCell('，(黑子|白子)') })")
                            << QStringLiteral("这里已经有棋子。") << QStringLiteral("，白子$") << QStringLiteral("。轮到你走棋。$");
    }

    void everyGamePlaysAgainstTheComputer()
    {
        QFETCH(int, kind);
        QFETCH(QString, pieces);
        QFETCH(int, startingPieces);
        QFETCH(QString, prepare);
        QFETCH(QString, legalMove);
        QFETCH(QString, illegalMove);
        QFETCH(QString, refusal);
        QFETCH(QString, landing);
        QFETCH(QString, answerEnd);

        BoardTableWindow table{BoardGameKind(BoardGameKind::Case(kind))};
        QVERIFY2(table.model(), qPrintable(table.window.errors().isEmpty() ? QString()
                                                                            : table.window.errors().first().toString()));
        table.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table.window));
        table.model()->openComputerTable();
        QVERIFY2(table.model()->hasRoom(), qPrintable(table.model()->problem()));
        QTRY_VERIFY_WITH_TIMEOUT(table.board() && table.board()->property("ready").toBool(), boardPageWait);

        test::BoardPageProbe page(*table.window.engine(), table.webView());
        QVERIFY(page.waitFor(QStringLiteral("!!boardTest.state()"), boardPageWait));
        QCOMPARE(page.evaluate(QStringLiteral("document.title")),
                 QStringLiteral("\"%1\"").arg(BoardGameKind(BoardGameKind::Case(kind)).pageTitle()));
        QCOMPARE(page.evaluate(QStringLiteral("boardTest.count(%1)").arg(jsString(pieces))),
                 QString::number(startingPieces));

        if (!prepare.isEmpty())
            QCOMPARE(page.evaluate(prepare), QStringLiteral("true"));
        // The computer may have the first move: the child plays once it is the child's turn.
        QVERIFY2(page.waitFor(QStringLiteral("boardTest.myTurn()"), boardPageWait),
                 qPrintable(page.evaluate(QStringLiteral("document.getElementById('status').textContent"))));
        // What the page tells a screen reader, as the program passes it on.
        auto *bridge = table.board()->findChild<BoardBridge *>();
        QVERIFY(bridge);
        QStringList told;
        connect(bridge, &BoardBridge::announced, this, [&] { told.append(bridge->announcement()); });
        const qint64 before = table.model()->table()->room()->version;
        page.evaluate(legalMove);
        QTRY_VERIFY_WITH_TIMEOUT(table.model()->table()->room()->version > before, boardPageWait);
        QCOMPARE(page.evaluate(QStringLiteral("boardTest.message()")), QStringLiteral("\"\""));
        // The computer answers, and the page shows the board after its move.
        QTRY_VERIFY_WITH_TIMEOUT(table.model()->table()->room()->version >= before + 2, boardPageWait);
        QVERIFY(page.waitFor(QStringLiteral("boardTest.myTurn() && boardTest.state().version === %1")
                                 .arg(table.model()->table()->room()->version),
                             boardPageWait));
        expectMovesTold(page, *table.board(), told, landing, answerEnd);
        if (QTest::currentTestFailed())
            return;

        const qint64 settled = table.model()->table()->room()->version;
        page.evaluate(illegalMove);
        QVERIFY2(page.waitFor(QStringLiteral("boardTest.message() !== ''"), boardPageWait),
                 qPrintable(page.evaluate(QStringLiteral("document.getElementById('status').textContent"))));
        QCOMPARE(page.evaluate(QStringLiteral("boardTest.message()")), QStringLiteral("\"%1\"").arg(refusal));
        QCOMPARE(table.model()->table()->room()->version, settled);
        QVERIFY(!table.model()->table()->problem());
    }

    /// A board whose tab is not shown leaves a screen reader's tree with its page: the web
    /// view reports its page's nodes as showing whatever the view, so while hidden the view
    /// is no child of the board's pane; shown again, it is.
    void aBoardNotShownLeavesTheReadersTree()
    {
        BoardTableWindow table{BoardGameKind(BoardGameKind::gomoku)};
        openInTheLearningWindowsPane(table);
        if (QTest::currentTestFailed())
            return;
        QAccessibleInterface *pane = QAccessible::queryAccessibleInterface(table.board());
        QVERIFY(pane);
        QQuickItem *view = table.webView();
        const auto holdsTheView = [pane, view] {
            for (int index = 0; index < pane->childCount(); ++index) {
                if (pane->child(index) && pane->child(index)->object() == view)
                    return true;
            }
            return false;
        };
        QVERIFY(holdsTheView());
        // The games page shows another tab: the table's layer is hidden.
        table.window.rootObject()->setVisible(false);
        QVERIFY(!holdsTheView());
        table.window.rootObject()->setVisible(true);
        QVERIFY(holdsTheView());
    }

    /// A chess piece fills most of its square, and a white piece is drawn solid white (not
    /// in hairlines) within a dark outline, on the table page at the learning window's size.
    void chessPiecesAreSizedToTheirSquares()
    {
        BoardTableWindow table{BoardGameKind(BoardGameKind::chess)};
        openInTheLearningWindowsPane(table);
        if (QTest::currentTestFailed())
            return;
        test::BoardPageProbe page(*table.window.engine(), table.webView());
        QVERIFY(page.waitFor(QStringLiteral("!!boardTest.state()"), boardPageWait));
        // The white king's square and an empty light square, in the page's pixels.
        const QString placeOf = QStringLiteral(
            "(function (pattern) { const cell = Array.from(document.querySelectorAll('.cell')).find(function (c) {"
            " return new RegExp(pattern).test(c.getAttribute('aria-label')); });"
            " const r = cell.getBoundingClientRect(); return [r.x, r.y, r.width, r.height].join(','); })");
        const auto rectOf = [&](const QString &pattern) {
            const QStringList parts = page.evaluate(placeOf + QStringLiteral("('%1')").arg(pattern))
                                          .remove(u'"').split(u',');
            return parts.size() == 4 ? QRectF(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(),
                                              parts[3].toDouble()).toAlignedRect()
                                     : QRect();
        };
        const QRect king = rectOf(QStringLiteral("白方王"));
        QVERIFY(king.width() > 20);
        QTest::qWait(500);
        const QPoint origin = table.webView()->mapToScene(QPointF()).toPoint();
        const QImage picture = table.window.grabWindow().copy(king.translated(origin));
        QVERIFY(!picture.isNull());
        // Kept for a look at the board when asked for (KIVORA_BOARD_SCREENS names a folder).
        if (const QString folder = qEnvironmentVariable("KIVORA_BOARD_SCREENS"); !folder.isEmpty())
            table.window.grabWindow().save(folder + QStringLiteral("/chess-table.png"));
        // The square's own colour is that of its corner; ink is what differs from it.
        // (The square's edges, blended with its neighbours, are left out.)
        const QColor square = picture.pixelColor(3, 3);
        int top = picture.height(), bottom = -1, white = 0, dark = 0;
        for (int y = 3; y < picture.height() - 3; ++y) {
            for (int x = 3; x < picture.width() - 3; ++x) {
                const QColor colour = picture.pixelColor(x, y);
                const int difference = qAbs(colour.red() - square.red()) + qAbs(colour.green() - square.green())
                    + qAbs(colour.blue() - square.blue());
                if (difference < 60)
                    continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                white += colour.lightness() > 235;
                dark += colour.lightness() < 70;
            }
        }
        const double area = double(picture.width()) * picture.height();
        qInfo("the white king: %d px high on a %d px square, %d white and %d outline pixels", bottom - top + 1,
              int(picture.height()), white, dark);
        QVERIFY2(bottom - top + 1 >= 0.6 * picture.height(),
                 qPrintable(QStringLiteral("the king is %1 px on a %2 px square").arg(bottom - top + 1).arg(picture.height())));
        QVERIFY2(white >= 0.06 * area, qPrintable(QStringLiteral("%1 white pixels of %2").arg(white).arg(area)));
        QVERIFY2(dark >= 0.04 * area, qPrintable(QStringLiteral("%1 outline pixels of %2").arg(dark).arg(area)));
    }

    /// In the learning window's wide board pane, the tall boards (Go's 19 路, Junqi) take the
    /// pane's whole height, the status line and the buttons beside them: their points lie far
    /// enough apart for a child's pieces.
    void tallBoardsTakeThePanesHeight_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("spacing");
        QTest::newRow("go 19") << int(BoardGameKind::go) << 23;
        QTest::newRow("junqi") << int(BoardGameKind::junqi) << 33;
    }

    void tallBoardsTakeThePanesHeight()
    {
        QFETCH(int, kind);
        QFETCH(int, spacing);
        BoardTableWindow table{BoardGameKind(BoardGameKind::Case(kind))};
        openInTheLearningWindowsPane(table);
        if (QTest::currentTestFailed())
            return;
        test::BoardPageProbe page(*table.window.engine(), table.webView());
        QVERIFY(page.waitFor(QStringLiteral("!!boardTest.state()"), boardPageWait));
        // The distance between the first two rows' cells, and whether the status line and
        // the buttons still show within the page.
        const QString measured = page.evaluate(QStringLiteral(
            "(function () { const cells = document.querySelectorAll('.cell');"
            " const columns = document.querySelector('[role=row]').querySelectorAll('.cell').length;"
            " const a = cells[0].getBoundingClientRect(), b = cells[columns].getBoundingClientRect();"
            " const status = document.getElementById('status').getBoundingClientRect();"
            " const inside = status.bottom <= window.innerHeight && status.right <= window.innerWidth;"
            " return Math.round(Math.abs(b.y - a.y)) + (inside ? ',shown' : ',hidden'); })()"));
        const QStringList parts = QString(measured).remove(u'"').split(u',');
        QCOMPARE(parts.size(), 2);
        qInfo("rows %d px apart", parts[0].toInt());
        QVERIFY2(parts[0].toInt() >= spacing, qPrintable(measured));
        QCOMPARE(parts[1], QStringLiteral("shown"));
        if (const QString folder = qEnvironmentVariable("KIVORA_BOARD_SCREENS"); !folder.isEmpty())
            table.window.grabWindow().save(folder + QStringLiteral("/table-%1.png").arg(QTest::currentDataTag()));
    }

private:
    /// The child's move and the computer's answer were told to a screen reader, each with
    /// the place of a cell as the cells are named, the answer with the child's turn after it;
    /// the page's live region and the board's notification say the answer (Reversi's with
    /// the score), the status line names it too, and the cell the answer landed on is named with what stands there now.
    static void expectMovesTold(test::BoardPageProbe &page, QQuickItem &board, const QStringList &told,
                                const QString &landing, const QString &answerEnd)
    {
        const QRegularExpression place(QStringLiteral("第\\d+行第\\d+列"));
        QTRY_VERIFY2_WITH_TIMEOUT(told.size() >= 2 && told.last().contains(QRegularExpression(answerEnd)),
                                  qPrintable(told.join(u'|')), boardPageWait);
        QVERIFY2(told.first().contains(place) && !told.first().endsWith(QStringLiteral("轮到你走棋。")),
                 qPrintable(told.join(u'|')));
        const QString answer = told.last();
        QCOMPARE(page.evaluate(QStringLiteral("document.getElementById('announcement').textContent")),
                 QStringLiteral("\"%1\"").arg(answer));
        // The newest of the board's notifications.
        QList<QQuickItem *> notes = board.childItems();
        notes.removeIf([](const QQuickItem *item) { return item->objectName() != QStringLiteral("boardNews"); });
        QVERIFY(!notes.isEmpty());
        QQuickItem *news = notes.last();
        QVERIFY(news->isVisible());
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(news);
        QVERIFY(reader);
        QCOMPARE(reader->role(), QAccessible::Notification);
        QCOMPARE(reader->text(QAccessible::Name), answer);
        // The answer's first sentence is the move; the status line names it too.
        const QString move = answer.left(answer.indexOf(u'。') + 1);
        QVERIFY2(page.evaluate(QStringLiteral("document.getElementById('status').textContent")).contains(move),
                 qPrintable(move));
        QRegularExpressionMatch destination;
        for (QRegularExpressionMatchIterator found = place.globalMatch(move); found.hasNext();)
            destination = found.next();
        QVERIFY(destination.hasMatch());
        QString cell = page.evaluate(QStringLiteral("boardTest.labels().find(function (label) {"
                                                    " return label.indexOf('%1，') === 0; })")
                                         .arg(destination.captured()));
        QVERIFY2(cell.startsWith(u'"') && cell.endsWith(u'"'), qPrintable(cell));
        cell = cell.mid(1, cell.size() - 2);
        QVERIFY2(cell.contains(QRegularExpression(landing)), qPrintable(cell));
    }

    /// Opens a table against the computer in a window of the learning window's board pane
    /// at its default size (wider than tall), until the board's page is ready.
    static void openInTheLearningWindowsPane(BoardTableWindow &table)
    {
        QVERIFY(table.model());
        table.window.resize(880, 640);
        table.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table.window));
        table.model()->openComputerTable();
        QVERIFY2(table.model()->hasRoom(), qPrintable(table.model()->problem()));
        QTRY_VERIFY_WITH_TIMEOUT(table.board() && table.board()->property("ready").toBool(), boardPageWait);
    }

    static QString jsString(const QString &text)
    {
        return QStringLiteral("'") + QString(text).replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
            + QStringLiteral("'");
    }
};

KIVORA_REGISTER_TEST(BoardWebViewTest)
#include "BoardWebViewTest.moc"
