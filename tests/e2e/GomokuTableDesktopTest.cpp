#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QColor>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <climits>
#include <unistd.h>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString gomokuChild = QStringLiteral("小岚");
const QString gomokuParentPIN = QStringLiteral("1470");
constexpr int gomokuSize = 15;

/// The Gomoku board of a web board as the window shows it: where its points are, and the
/// stone on each ('b', 'w' or ' '). The page draws its lines in one brown, so the rows and
/// columns of the picture that hold the most of that brown are the lines; the middle of each point is then dark
/// under a black stone, all near white under a white one, and crossed by brown lines where
/// no stone stands.
struct GomokuBoardPicture {
    QRect lines;
    QString stones = QString(gomokuSize * gomokuSize, QLatin1Char(' '));

    bool isValid() const { return lines.width() > 100 && lines.height() > 100; }
    int count(QChar stone) const { return int(stones.count(stone)); }
    QPoint point(int index) const
    {
        return QPoint(lines.left() + (index % gomokuSize) * lines.width() / (gomokuSize - 1),
                      lines.top() + (index / gomokuSize) * lines.height() / (gomokuSize - 1));
    }
    /// Whether five black stones stand in a row, column or diagonal.
    bool blackHasFive() const
    {
        const auto black = [&](int column, int row) {
            return column >= 0 && column < gomokuSize && row >= 0 && row < gomokuSize
                && stones[row * gomokuSize + column] == QLatin1Char('b');
        };
        for (int row = 0; row < gomokuSize; ++row) {
            for (int column = 0; column < gomokuSize; ++column) {
                for (const auto &[dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}, std::pair{1, -1}}) {
                    int run = 0;
                    while (run < 5 && black(column + run * dx, row + run * dy))
                        ++run;
                    if (run == 5)
                        return true;
                }
            }
        }
        return false;
    }
};

/// Reads the board drawn inside `area` (window coordinates) of the window's picture.
GomokuBoardPicture readGomokuPicture(const QImage &picture, const QRect &area)
{
    GomokuBoardPicture board;
    const QRect inside = area.intersected(picture.rect());
    if (inside.isEmpty())
        return board;
    // Brown pixels per row and per column: the lines' rows and columns hold the most.
    QList<int> perRow(inside.height(), 0);
    QList<int> perColumn(inside.width(), 0);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            // The lines' brown, also where a line falls between two rows of pixels.
            if (colour.lightness() < 215 && colour.red() - colour.blue() > 25) {
                ++perRow[y - inside.top()];
                ++perColumn[x - inside.left()];
            }
        }
    }
    const auto lineSpan = [](const QList<int> &counts) {
        const int longest = *std::max_element(counts.cbegin(), counts.cend());
        const auto isLine = [longest](int count) { return longest > 100 && count > longest / 2; };
        const auto first = std::find_if(counts.cbegin(), counts.cend(), isLine);
        const auto last = std::find_if(counts.crbegin(), counts.crend(), isLine);
        return first == counts.cend() ? std::pair{-1, -1}
                                      : std::pair{int(first - counts.cbegin()), int(counts.crend() - last) - 1};
    };
    const auto [top, bottom] = lineSpan(perRow);
    const auto [left, right] = lineSpan(perColumn);
    if (top < 0 || left < 0)
        return board;
    board.lines = QRect(QPoint(inside.left() + left, inside.top() + top), QPoint(inside.left() + right, inside.top() + bottom));
    for (int index = 0; index < gomokuSize * gomokuSize; ++index) {
        const QPoint centre = board.point(index);
        // The winning five carry a red dot in their middle.
        const QColor middle = picture.pixelColor(centre);
        if (middle.red() - middle.green() > 80) {
            board.stones[index] = QLatin1Char('b');
            continue;
        }
        int total = 0;
        int darkest = 255;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int lightness = picture.pixelColor(centre + QPoint(dx, dy)).lightness();
                total += lightness;
                darkest = std::min(darkest, lightness);
            }
        }
        board.stones[index] = total / 25 < 70 ? QLatin1Char('b') : darkest > 243 ? QLatin1Char('w') : QLatin1Char(' ');
    }
    return board;
}

/// The next point of a five in a row for black: the first row, from the middle outwards,
/// whose five middle points hold no white stone; none when every row is blocked.
std::optional<int> nextPointOfFive(const QString &stones)
{
    for (const int row : {7, 6, 8, 5, 9, 4, 10, 3, 11}) {
        bool open = true;
        for (int column = 5; column <= 9; ++column)
            open = open && stones[row * gomokuSize + column] != QLatin1Char('w');
        if (!open)
            continue;
        for (int column = 5; column <= 9; ++column) {
            if (stones[row * gomokuSize + column] == QLatin1Char(' '))
                return row * gomokuSize + column;
        }
    }
    return std::nullopt;
}

} // namespace

/// A signed-in child plays Gomoku against the computer at the low level in the real
/// program: the table page opens from the games shelf, the child's stones are placed with
/// real mouse clicks on the web board until five stand in a row, the win's prize is settled
/// (a practice at that level: no ticket is booked), and the finished game is replayed from
/// the archive. The signed ledger holds.
class GomokuTableDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void childWinsAgainstTheComputerAndReplaysTheGame()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        const QUuid child = LearningDesktop::setUpComputer(gomokuParentPIN, gomokuChild);
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);

        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        if (::geteuid() == 0)
            kivora.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        QVERIFY(kivora.startOnDesktop(desktop));
        window.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        m_display.resize(window.window(), QSize(1200, 900));
        QTRY_COMPARE_WITH_TIMEOUT(m_display.size(window.window()), QSize(1200, 900), 5000);

        window.clickButton(QStringLiteral("小游戏"));
        window.waitFor(QStringLiteral("纸上军棋"));
        window.clickButton(QStringLiteral("五子棋"));
        window.clickButton(QStringLiteral("和电脑对战"));
        if (!QTest::currentTestFailed())
            playToAWin(reader, window);
        if (!QTest::currentTestFailed())
            replayFromTheArchive(reader, window);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "the program's errors:" << kivora.errorOutput();
            return;
        }
        window.quitWithPIN(kivora, gomokuParentPIN);
        if (QTest::currentTestFailed())
            return;

        // The practice win booked no ticket, and the ledger's signatures still hold.
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        const std::shared_ptr<TrainingStore> store = profiles.store(child);
        QVERIFY(store->isLocalWalletIntact());
        const QList<WalletEvent> events = store->walletEvents(std::nullopt).result();
        QCOMPARE(std::count_if(events.cbegin(), events.cend(),
                               [](const WalletEvent &event) { return event.kind == WalletEvent::Kind::gameWin; }),
                 0);
    }

private:
    /// The places of the web boards ("棋盘") on screen, in the order the reader lists them,
    /// and the window's own place.
    QList<QRect> boardPanes(ScreenReader &reader, QRect *windowPlace)
    {
        QList<QRect> panes;
        for (const ScreenReader::Control &control : reader.controls(LearningDesktop::application)) {
            if (control.container < 0 && windowPlace && windowPlace->isNull())
                *windowPlace = control.place;
            if (control.name == QStringLiteral("棋盘"))
                panes.append(control.place);
        }
        return panes;
    }

    GomokuBoardPicture pictureOf(LearningDesktop &window, const QRect &pane, const QRect &windowPlace)
    {
        const QImage picture = m_display.grab(window.window());
        GomokuBoardPicture board = readGomokuPicture(picture, pane.translated(-windowPlace.topLeft()));
        board.lines.translate(windowPlace.topLeft());
        return board;
    }

    void playToAWin(ScreenReader &reader, LearningDesktop &window)
    {
        QRect windowPlace;
        QList<QRect> panes;
        QVERIFY2(LearningDesktop::waitUntil([&] { return !(panes = boardPanes(reader, &windowPlace)).isEmpty(); }, 30000),
                 qPrintable(window.describe()));
        GomokuBoardPicture board;
        QVERIFY2(LearningDesktop::waitUntil(
                     [&] { return (board = pictureOf(window, panes.first(), windowPlace)).isValid(); }, 90000),
                 "the Gomoku board was never drawn");
        QCOMPARE(board.count(QLatin1Char('b')) + board.count(QLatin1Char('w')), 0);
        // The child holds black and moves first: after each click the child's stone stands
        // and the computer has answered, or the five stand.
        for (int turn = 0; turn < 60 && !board.blackHasFive(); ++turn) {
            const std::optional<int> point = nextPointOfFive(board.stones);
            QVERIFY2(point.has_value(), qPrintable(board.stones));
            m_input.click(board.point(*point), 1);
            const auto answered = [&] {
                board = pictureOf(window, panes.first(), windowPlace);
                return board.stones[*point] == QLatin1Char('b')
                    && (board.blackHasFive() || board.count(QLatin1Char('w')) == board.count(QLatin1Char('b')));
            };
            QVERIFY2(LearningDesktop::waitUntil(answered, 60000),
                     qPrintable(QStringLiteral("no answer to the click on %1: ").arg(*point) + board.stones));
        }
        QVERIFY2(board.blackHasFive(), qPrintable(board.stones));
        // The table settles the win's prize: at the low level a practice, without tickets.
        window.waitFor(GameRewards::resultText(0, QStringLiteral("低难度练习")));
    }

    void replayFromTheArchive(ScreenReader &reader, LearningDesktop &window)
    {
        QRect windowPlace;
        const QList<QRect> livePanes = boardPanes(reader, &windowPlace);
        window.clickButton(QStringLiteral("往日棋局"));
        if (QTest::currentTestFailed())
            return;
        std::optional<QRect> entry;
        const auto listed = [&] {
            for (const ScreenReader::Control &control : reader.controls(LearningDesktop::application)) {
                if (control.role == QStringLiteral("menu item")) {
                    entry = control.place;
                    return true;
                }
            }
            return false;
        };
        QVERIFY2(LearningDesktop::waitUntil(listed, 15000), qPrintable(window.describe()));
        m_input.click(entry->center(), 1);
        window.waitFor(QStringLiteral("完成"));
        // The replay's own board shows the finished game with its five.
        std::optional<QRect> replayPane;
        const auto replayShown = [&] {
            for (const QRect &pane : boardPanes(reader, nullptr)) {
                if (!livePanes.contains(pane))
                    replayPane = pane;
            }
            return replayPane && pictureOf(window, *replayPane, windowPlace).blackHasFive();
        };
        QVERIFY2(LearningDesktop::waitUntil(replayShown, 90000), qPrintable(window.describe()));
        window.clickButton(QStringLiteral("完成"));
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(GomokuTableDesktopTest)
#include "GomokuTableDesktopTest.moc"
