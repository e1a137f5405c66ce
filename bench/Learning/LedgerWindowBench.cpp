// The real program's learning window (Release with its test hooks) for a child whose signed
// ledger holds 1,000, 100,000 and 1,000,000 events, in one run, each figure beside the one at
// 1,000 events (the anchor):
// - the signed-in window's first frame: from starting the process to the swap of the
//   window's first frame (the program's frame times, TestFrameTimes), and to the first
//   picture of the window that it then keeps (the window settled), medians of three starts
//   (the first after a fill also checks at opening the rows the fill added);
// - idle memory: the resident set a few seconds after the window settled and the program's
//   processor went quiet (its worker's check of every row at opening finished);
// - a page switch: from a real click on a side-column row reaching the window to the swap of
//   the first frame after it, which comes after all the click did on the window's thread,
//   and its two parts: the window's work up to that frame's layout and animation, and the
//   frame's drawing; the medians and the slowest of a few rounds over the pages, each page
//   opened once before.
// The child has no PIN, so the program signs in by itself; the ledger grows between the
// sizes in one transaction through the ledger's own append, signed and sealed as the program
// signs it. On one fresh desktop login made for the run (home, session bus, keyring).
// Goal: each figure at 1,000,000 events within 1.2 x its figure at 1,000; the page switch
// under one frame (16.7 ms).
// Usage: bench_ledger_window [kivora binary]; without one, the binary built beside it.

#include "Kivora/TestFrameTimes.h"
#include "bench/Learning/SignedInComputer.h"
#include "bench/MedianSeconds.h"
#include "bench/Learning/WindowSettling.h"
#include "bench/Wallet/LedgerHistory.h"
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace kivora;
using namespace kivora::bench;
using namespace kivora::test;

namespace {

constexpr int ledgerSizes[] = {1000, 100000, 1000000};
constexpr int startRounds = 3;
constexpr int switchRounds = 3;
/// A window that keeps one picture this long has settled.
constexpr int quietMilliseconds = 1500;
/// Idle time before the resident set is read.
constexpr int idleMilliseconds = 3000;
/// The window's height while pages are switched: tall enough to show every row.
constexpr int switchWindowHeight = 1000;
/// A program that used less of a core than this over a second is quiet.
constexpr double quietCoreShare = 0.05;
constexpr double goalRatio = 1.2;
constexpr double frameMilliseconds = 16.7;
const QString application = QStringLiteral("kivora");
const QString childName = QStringLiteral("小雨");
/// The side column's rows switched between; the last takes the window back to the hall.
const QStringList switchedRows{QStringLiteral("键盘指法"), QStringLiteral("背单词"), QStringLiteral("我的奖励"),
                               QStringLiteral("小游戏"), QStringLiteral("学习大厅")};
QString measuredProgram = QStringLiteral(KIVORA_BINARY);

/// The figures at one ledger size, in milliseconds (memory in MiB).
struct Figures {
    double firstFrame = 0;
    double settled = 0;
    double busyAfterStart = 0;
    double idleMiB = 0;
    double switchMedian = 0;
    double switchWork = 0;
    double switchDrawing = 0;
    double switchSlowest = 0;
};

/// The processor seconds process `pid` has used (user and system); 0 when unread.
double processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": utime and stime are the 14th and 15th fields.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

/// Waits until process `pid` uses less than `quietCoreShare` of a core over a second; the
/// milliseconds that took, or nothing after two minutes.
std::optional<double> waitUntilQuiet(qint64 pid)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000) {
        const double before = processorSeconds(pid);
        pause(1000);
        if (processorSeconds(pid) - before < quietCoreShare)
            return double(waited.elapsed() - 1000);
    }
    std::fprintf(stderr, "the program never went quiet\n");
    return std::nullopt;
}

/// The child's ledger grown to `size` events, through the store the program opens.
void growLedger(const QUuid &child, int size)
{
    ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
    const std::shared_ptr<TrainingStore> store = profiles.store(child);
    const int stored = int(store->read([](Database &database) {
        return database.fetchScalar<qint64>("SELECT count(*) FROM rewardEvent");
    }));
    QElapsedTimer filling;
    filling.start();
    appendLedgerHistory(*store, stored, size - stored);
    std::printf("ledger of %d events (filled in %.1f s)\n", size, double(filling.elapsed()) / 1000);
    std::fflush(stdout);
}

/// One start of the program on the run's desktop, with a temporary folder of its own and its
/// frame times written there.
class WindowRun {
public:
    WindowRun(const DesktopSession &desktop, bool screenReader)
        : m_times(m_temporary.filePath(QStringLiteral("frame-times")))
    {
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QStringLiteral("TMPDIR"), m_temporary.path());
        environment.insert(QString::fromLatin1(TestFrameTimes::fileVariable), m_times);
        if (screenReader)
            environment.insert(ScreenReader::programVariable, QStringLiteral("1"));
        else
            environment.remove(ScreenReader::programVariable);
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(measuredProgram);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    ~WindowRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        clearAppendOnlyFlags(m_temporary.path());
    }

    /// Starts the program and waits for its window.
    std::optional<uint32_t> start(XWindowProbe &display)
    {
        m_origin = WindowSettling::steadyNanoseconds();
        m_process.start();
        if (!m_temporary.isValid() || !m_process.waitForStarted(10000)) {
            std::fprintf(stderr, "the program did not start: %s\n", qPrintable(m_process.errorString()));
            return std::nullopt;
        }
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            if (const auto window = display.findWindowOfProcess(pid()))
                return window;
            QThread::msleep(10);
        }
        std::fprintf(stderr, "the program showed no window\n");
        return std::nullopt;
    }

    qint64 pid() const { return m_process.processId(); }
    qint64 origin() const { return m_origin; }

    /// The moments of the frame-times lines of `kind`, in order.
    QList<QList<qint64>> lines(const QByteArray &kind) const
    {
        QList<QList<qint64>> found;
        QFile file(m_times);
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray &line : file.readAll().split('\n')) {
            QList<QByteArray> fields = line.split(' ');
            if (fields.takeFirst() != kind)
                continue;
            QList<qint64> moments;
            for (const QByteArray &field : fields)
                moments << field.toLongLong();
            found << moments;
        }
        return found;
    }

    /// The first line of `kind` past the first `seen`, once the program wrote it.
    std::optional<QList<qint64>> waitForLine(const QByteArray &kind, qsizetype seen, int milliseconds = 10000) const
    {
        const QDeadlineTimer deadline(milliseconds);
        do {
            if (const QList<QList<qint64>> found = lines(kind); found.size() > seen)
                return found.at(seen);
            pause(5);
        } while (!deadline.hasExpired());
        std::fprintf(stderr, "the program wrote no %s line\n", kind.constData());
        return std::nullopt;
    }

private:
    QTemporaryDir m_temporary;
    QString m_times;
    QProcess m_process;
    qint64 m_origin = 0;
};

double millisecondsBetween(qint64 from, qint64 to)
{
    return double(to - from) / 1e6;
}

struct StartFigures {
    double firstFrame = 0;
    double settled = 0;
    double busy = 0;
    double idleMiB = 0;
};

/// One start without a screen reader: its first frame, its settled window, how long its
/// processor stayed busy after that, and its resident set once idle.
std::optional<StartFigures> measureStart(const DesktopSession &desktop, XWindowProbe &display)
{
    WindowRun run(desktop, false);
    const std::optional<uint32_t> window = run.start(display);
    if (!window)
        return std::nullopt;
    WindowSettling settling(display, *window);
    const std::optional<double> settled = settling.settled(run.origin(), quietMilliseconds, 60000);
    const std::optional<QList<qint64>> first = run.waitForLine("first-frame", 0);
    if (!settled || !first || first->isEmpty()) {
        std::fprintf(stderr, "the window never settled\n");
        return std::nullopt;
    }
    const std::optional<double> busy = waitUntilQuiet(run.pid());
    if (!busy)
        return std::nullopt;
    pause(idleMilliseconds);
    return StartFigures{millisecondsBetween(run.origin(), first->first()), *settled, *busy, residentMiB(run.pid())};
}

std::optional<QRect> findButton(ScreenReader &reader, const QString &name)
{
    const QDeadlineTimer deadline(30000);
    do {
        if (const auto place = reader.findButton(application, name))
            return place;
        pause(200);
    } while (!deadline.hasExpired());
    std::fprintf(stderr, "no button %s\n", qPrintable(name));
    return std::nullopt;
}

/// One page switch in milliseconds from the release: to the next frame's layout and
/// animation, and to its swap.
struct Switch {
    double work = 0;
    double swapped = 0;
};

/// Clicks the row at `place` and waits for the frame after it.
std::optional<Switch> switchPage(WindowRun &run, XKeyInjector &input, QPoint place)
{
    const qsizetype seen = run.lines("click").size();
    input.click(place, 1);
    const std::optional<QList<qint64>> click = run.waitForLine("click", seen);
    if (!click || click->size() < 3)
        return std::nullopt;
    return Switch{millisecondsBetween(click->at(0), click->at(1)), millisecondsBetween(click->at(0), click->at(2))};
}

struct SwitchFigures {
    double median = 0;
    double work = 0;
    double drawing = 0;
    double slowest = 0;
};

/// Page switches over `switchedRows`: a round that opens each page once, then the measured
/// rounds; the medians and the slowest switch.
std::optional<SwitchFigures> measureSwitches(const DesktopSession &desktop, XWindowProbe &display)
{
    // The reader asks for the accessibility bus before the program starts, which then shows
    // its controls there.
    ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    WindowRun run(desktop, true);
    const std::optional<uint32_t> window = run.start(display);
    if (!window)
        return std::nullopt;
    WindowSettling settling(display, *window);
    display.resize(*window, QSize(display.size(*window).width(), switchWindowHeight));
    if (!settling.settled(run.origin(), quietMilliseconds, 60000) || !waitUntilQuiet(run.pid()))
        return std::nullopt;
    XKeyInjector input;
    input.focus(*window);
    QHash<QString, QPoint> places;
    for (const QString &row : switchedRows) {
        const std::optional<QRect> place = findButton(reader, row);
        if (!place || !switchPage(run, input, place->center()))
            return std::nullopt;
        places.insert(row, place->center());
        pause(quietMilliseconds);
    }
    std::vector<double> switches, work, drawing;
    for (int round = 0; round < switchRounds; ++round) {
        for (const QString &row : switchedRows) {
            // The reader's questions and the page's own loading finished before the click.
            pause(quietMilliseconds);
            const std::optional<Switch> switched = switchPage(run, input, places.value(row));
            if (!switched)
                return std::nullopt;
            switches.push_back(switched->swapped);
            work.push_back(switched->work);
            drawing.push_back(switched->swapped - switched->work);
        }
    }
    return SwitchFigures{median(switches), median(work), median(drawing),
                         *std::max_element(switches.begin(), switches.end())};
}

std::optional<Figures> measure(const DesktopSession &desktop, XWindowProbe &display)
{
    std::vector<double> firstFrames, settled, busy, memory;
    for (int round = 0; round < startRounds; ++round) {
        const std::optional<StartFigures> start = measureStart(desktop, display);
        if (!start)
            return std::nullopt;
        std::printf("  start %d: first frame %.0f ms, settled %.0f ms, idle %.1f MiB\n", round + 1, start->firstFrame,
                    start->settled, start->idleMiB);
        firstFrames.push_back(start->firstFrame);
        settled.push_back(start->settled);
        busy.push_back(start->busy);
        memory.push_back(start->idleMiB);
    }
    const auto switches = measureSwitches(desktop, display);
    if (!switches)
        return std::nullopt;
    Figures figures{median(firstFrames), median(settled), median(busy), median(memory),
                    switches->median,    switches->work,  switches->drawing, switches->slowest};
    std::printf("  median: first frame %.0f ms, settled %.0f ms, busy after settling %.0f ms, idle %.1f MiB;"
                " page switch %.1f ms (work %.1f, drawing %.1f; slowest %.1f ms)\n",
                figures.firstFrame, figures.settled, figures.busyAfterStart, figures.idleMiB, figures.switchMedian,
                figures.switchWork, figures.switchDrawing, figures.switchSlowest);
    std::fflush(stdout);
    return figures;
}

/// A row of the table: the figure at each size, its ratio at 1 M to 1 k and the goal.
void printRow(const char *name, double Figures::*field, const std::vector<Figures> &all, const char *unit,
              bool underAFrame, bool withGoal = true)
{
    std::printf("  %-48s", name);
    for (const Figures &figures : all)
        std::printf(" %9.1f", figures.*field);
    const double ratio = all.back().*field / std::max(all.front().*field, 1e-6);
    std::printf("  %-3s 1M/1k %5.2f x", unit, ratio);
    if (withGoal)
        std::printf(" (goal <= %.1f: %s)", goalRatio, ratio <= goalRatio ? "met" : "NOT MET");
    if (underAFrame)
        std::printf("  %s", all.back().*field < frameMilliseconds ? "under a frame" : "OVER A FRAME");
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() > 1)
        measuredProgram = app.arguments().at(1);
    std::printf("measured program: %s\n", qPrintable(measuredProgram));
    XWindowProbe display;
    if (!display.isConnected()) {
        std::fprintf(stderr, "no X display: run under xvfb-run (scripts/bench does)\n");
        return 1;
    }
    DesktopSession desktop;
    if (!desktop.isReady()) {
        std::fprintf(stderr, "the desktop did not start: %s\n", qPrintable(desktop.failure()));
        return 1;
    }
    desktop.enter();
    const QUuid child = setUpSignedInComputer(QStringLiteral("2468"), childName);
    std::vector<Figures> all;
    for (const int size : ledgerSizes) {
        growLedger(child, size);
        // The fill's pages written out before anything is timed.
        ::sync();
        const std::optional<Figures> figures = measure(desktop, display);
        if (!figures)
            return 1;
        all.push_back(*figures);
    }
    std::printf("\n  %-48s %9s %9s %9s\n", "the learning window (median)", "1k", "100k", "1M");
    printRow("page switch: click to the next frame", &Figures::switchMedian, all, "ms", true);
    printRow("  the window's work up to the frame", &Figures::switchWork, all, "ms", true);
    printRow("  the frame's drawing", &Figures::switchDrawing, all, "ms", false);
    printRow("  slowest page switch", &Figures::switchSlowest, all, "ms", true);
    printRow("signed-in first frame, from the start", &Figures::firstFrame, all, "ms", false);
    printRow("  settled window, from the start", &Figures::settled, all, "ms", false);
    printRow("idle resident memory in the hall", &Figures::idleMiB, all, "MiB", false);
    printRow("  processor busy after settling", &Figures::busyAfterStart, all, "ms", false, false);
    return 0;
}
