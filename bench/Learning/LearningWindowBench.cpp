// The real program's signed-in learning window (Release; a computer the parents set up with
// one child without PIN, whom the program signs in by itself), beside KTouch started the same
// way on the same X display and desktop in the same run:
// - cold start: from starting the process to the first picture of its window that it then
//   keeps (the window settled), with the pointer off the windows, medians of interleaved
//   rounds after a warm-up of each;
// - idle memory: resident set a few seconds after that, and after visiting every page of
//   the learning window and going back to the hall;
// - first reactions: from a real click on a page's row to the first picture that shows a
//   change, and to the settled page, each page's first opening; then the same for a
//   confirmed vocabulary answer and for the save of the parents' gift sheet in the
//   settings window.
// Both run on one fresh desktop login made for the run (home, session bus, keyring), each
// start with a temporary folder of its own.
// Usage: bench_learning_window [kivora binary]; without one, the binary built beside it.

#include "bench/Learning/SignedInComputer.h"
#include "bench/MedianSeconds.h"
#include "bench/Learning/WindowSettling.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

using namespace kivora;
using namespace kivora::bench;
using namespace kivora::test;

namespace {

constexpr int measuredRounds = 3;
/// A window that keeps one picture this long has settled.
constexpr int quietMilliseconds = 1500;
/// The learning window's height while its reactions are measured.
constexpr int reactionWindowHeight = 1000;
/// Idle time before the resident set is read.
constexpr int idleMilliseconds = 3000;
const QString anchorProgram = QStringLiteral("ktouch");
const QString parentPIN = QStringLiteral("2468");
/// The measured program: the binary built beside the benchmark, or the one named on the
/// command line (an earlier build kept for a before-and-after run).
QString measuredProgram = QStringLiteral(KIVORA_BINARY);

/// The side column's rows (and the dictionary, opened from the vocabulary page), each page's
/// first opening; the last takes the window back to the hall.
const QStringList pageRows{QStringLiteral("键盘指法"), QStringLiteral("打字练习"), QStringLiteral("背单词"),
                           QStringLiteral("字典"),     QStringLiteral("AI 对话"),  QStringLiteral("我的奖励"), QStringLiteral("视频库"),
                           QStringLiteral("小游戏"),   QStringLiteral("文件库"),   QStringLiteral("连接家人"),
                           QStringLiteral("学习大厅")};

/// One program started on the run's desktop, with a temporary folder of its own.
class ProgramRun {
public:
    ProgramRun(const DesktopSession &desktop, const QString &program, bool screenReader)
    {
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QStringLiteral("TMPDIR"), m_temporary.path());
        if (screenReader)
            environment.insert(ScreenReader::programVariable, QStringLiteral("1"));
        else
            environment.remove(ScreenReader::programVariable);
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(program);
        // The measured program's complaints are worth seeing; the anchor's are not ours.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        if (program == anchorProgram)
            m_process.setStandardErrorFile(QProcess::nullDevice());
        else
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        clearAppendOnlyFlags(m_temporary.path());
    }

    bool isReady() const { return m_temporary.isValid(); }
    QProcess &process() { return m_process; }

private:
    QTemporaryDir m_temporary;
    QProcess m_process;
};

struct StartFigures {
    double settledMilliseconds = 0;
    double idleResidentMiB = 0;
};

/// Starts the run's program and waits for its window; nothing (after saying why) when it
/// never showed one. `window` receives it; `origin` the moment of the start.
std::optional<uint32_t> startAndFindWindow(const char *name, ProgramRun &run, XWindowProbe &display, qint64 &origin)
{
    if (!run.isReady()) {
        std::fprintf(stderr, "%s: no temporary folder\n", name);
        return std::nullopt;
    }
    origin = WindowSettling::steadyNanoseconds();
    run.process().start();
    if (!run.process().waitForStarted(10000)) {
        std::fprintf(stderr, "%s: did not start: %s\n", name, qPrintable(run.process().errorString()));
        return std::nullopt;
    }
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && run.process().state() == QProcess::Running) {
        if (const auto window = display.findWindowOfProcess(run.process().processId()))
            return window;
        QThread::msleep(10);
    }
    std::fprintf(stderr, "%s: showed no window\n", name);
    return std::nullopt;
}

std::optional<StartFigures> measureStart(const char *name, ProgramRun run, XWindowProbe &display)
{
    qint64 origin = 0;
    const std::optional<uint32_t> window = startAndFindWindow(name, run, display, origin);
    if (!window)
        return std::nullopt;
    WindowSettling settling(display, *window);
    const std::optional<double> settled = settling.settled(origin, quietMilliseconds, 60000);
    if (!settled) {
        std::fprintf(stderr, "%s: the window never settled\n", name);
        return std::nullopt;
    }
    QThread::msleep(idleMilliseconds);
    return StartFigures{*settled, residentMiB(run.process().processId())};
}

ProgramRun learningWindow(const DesktopSession &desktop, bool screenReader)
{
    return ProgramRun(desktop, measuredProgram, screenReader);
}

ProgramRun anchorWindow(const DesktopSession &desktop)
{
    return ProgramRun(desktop, anchorProgram, false);
}

/// The pointer waits in the screen's far corner, off every window: a window that appeared
/// under it would be timed with the hover look of whatever lies there easing in.
void parkPointer()
{
    XKeyInjector pointer;
    pointer.moveTo(QPoint(std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::max()));
}

bool measureStarts(const DesktopSession &desktop, XWindowProbe &display)
{
    parkPointer();
    // The first start of each reads its files from the disk; the measured ones find them
    // cached. One desktop at a time: each run ends before the next starts.
    if (!measureStart("warm-up Kivora", learningWindow(desktop, false), display))
        return false;
    if (!measureStart("warm-up KTouch", anchorWindow(desktop), display))
        return false;
    std::vector<double> kivoraStart, kivoraMemory, anchorStart, anchorMemory;
    for (int round = 0; round < measuredRounds; ++round) {
        const auto kivora = measureStart("Kivora", learningWindow(desktop, false), display);
        if (!kivora)
            return false;
        const auto anchor = measureStart("KTouch", anchorWindow(desktop), display);
        if (!anchor)
            return false;
        kivoraStart.push_back(kivora->settledMilliseconds);
        kivoraMemory.push_back(kivora->idleResidentMiB);
        anchorStart.push_back(anchor->settledMilliseconds);
        anchorMemory.push_back(anchor->idleResidentMiB);
    }
    std::printf("cold start to a settled window (median of %d interleaved rounds)\n", measuredRounds);
    std::printf("  %-40s %9.0f ms  %.2fx KTouch (goal <= 0.4x)\n", "Kivora, signed-in learning window",
                median(kivoraStart), median(kivoraStart) / median(anchorStart));
    std::printf("  %-40s %9.0f ms\n", "KTouch (anchor)", median(anchorStart));
    std::printf("idle resident memory, %d ms after settling\n", idleMilliseconds);
    std::printf("  %-40s %9.1f MiB  %.2fx KTouch (goal <= 120 MiB)\n", "Kivora, signed-in learning window",
                median(kivoraMemory), median(kivoraMemory) / median(anchorMemory));
    std::printf("  %-40s %9.1f MiB\n", "KTouch (anchor)", median(anchorMemory));
    std::fflush(stdout);
    return true;
}

const QString application = QStringLiteral("kivora");

/// The place of the button `name` (a side-column row among them), once the screen reader
/// finds it.
std::optional<QRect> findButton(ScreenReader &reader, const QString &name, int milliseconds = 30000)
{
    const QDeadlineTimer deadline(milliseconds);
    do {
        if (const auto place = reader.findButton(application, name))
            return place;
        pause(200);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

/// The names of the buttons the window shows now.
QSet<QString> buttonNames(ScreenReader &reader)
{
    QSet<QString> names;
    for (const ScreenReader::Control &control : reader.controls(application)) {
        if (ScreenReader::isButton(control.role))
            names.insert(control.name);
    }
    return names;
}

/// One measured click: the window's picture changes, then settles; prints the row.
struct ReactionProbe {
    WindowSettling &settling;
    XKeyInjector &input;

    void click(const QString &label, QPoint where)
    {
        // The reader's questions cost the program time: let it finish answering them.
        pause(quietMilliseconds);
        const QImage before = settling.picture();
        const qint64 clicked = WindowSettling::steadyNanoseconds();
        input.click(where, 1);
        const std::optional<double> answered = settling.firstChange(before, clicked, 10000);
        const std::optional<double> settled = settling.settled(clicked, quietMilliseconds, 30000);
        std::printf("  %-22s %12.0f %12.0f%s\n", qPrintable(label), answered.value_or(-1), settled.value_or(-1),
                    answered ? "" : "  (nothing changed)");
        std::fflush(stdout);
    }
};

/// Clicks `name` without measuring, once it shows.
bool clickUnmeasured(ScreenReader &reader, XKeyInjector &input, const QString &name)
{
    const std::optional<QRect> place = findButton(reader, name);
    if (!place) {
        std::fprintf(stderr, "no button %s\n", qPrintable(name));
        return false;
    }
    input.click(place->center(), 1);
    return true;
}

/// The day's vocabulary round up to its first question, whose answer is measured: a wrong
/// one, typed or chosen, confirmed with a click.
bool measureVocabularyAnswer(ScreenReader &reader, XKeyInjector &input, ReactionProbe &probe)
{
    if (!clickUnmeasured(reader, input, QStringLiteral("开始今日练习")))
        return false;
    const QString next = QStringLiteral("下一张词卡");
    const QString check = QStringLiteral("开始检测");
    for (int card = 0; card < 40; ++card) {
        if (findButton(reader, check, 0))
            break;
        if (!clickUnmeasured(reader, input, next))
            return false;
        pause(500);
    }
    const QSet<QString> studyButtons = buttonNames(reader);
    if (!clickUnmeasured(reader, input, check))
        return false;
    const QString hint = QStringLiteral("看提示（本词本次不计奖）");
    if (!findButton(reader, hint))
        return false;
    pause(500);
    if (const auto confirm = reader.findButton(application, QStringLiteral("确认答案"))) {
        for (const QString &field : {QStringLiteral("填写字母"), QStringLiteral("填写单词")}) {
            for (const ScreenReader::Control &control : reader.controls(application)) {
                if (control.name == field)
                    input.click(control.place.center(), 1);
            }
        }
        pause(300);
        input.typeText(QStringLiteral("zzq"));
        probe.click(QStringLiteral("确认答案 (typed)"), confirm->center());
        return true;
    }
    for (const ScreenReader::Control &control : reader.controls(application)) {
        if (ScreenReader::isButton(control.role) && control.name != hint && !studyButtons.contains(control.name)) {
            probe.click(QStringLiteral("a chosen answer"), control.place.center());
            return true;
        }
    }
    std::fprintf(stderr, "the first question shows no answer to give\n");
    return false;
}

/// Where the control named `name` (with the role `role`, when one is given) that lies at or
/// right of `left` stays, once it shows and its place has stopped moving (a sheet still
/// opening moves its controls).
std::optional<QRect> settledPlace(ScreenReader &reader, const QString &name, const QString &role, int left)
{
    const auto locate = [&]() -> std::optional<QRect> {
        for (const ScreenReader::Control &control : reader.controls(application)) {
            if (control.name == name && !control.place.isEmpty() && (role.isEmpty() || control.role == role)
                && control.place.left() >= left)
                return control.place;
        }
        return std::nullopt;
    };
    std::optional<QRect> place;
    const QDeadlineTimer deadline(30000);
    while (!(place = locate()) && !deadline.hasExpired())
        pause(200);
    for (std::optional<QRect> before; place && before != place;) {
        before = place;
        pause(400);
        place = locate();
    }
    if (!place)
        std::fprintf(stderr, "nothing named %s\n", qPrintable(name));
    return place;
}

bool clickNamed(ScreenReader &reader, XKeyInjector &input, const QString &name, const QString &role = QString(),
                int left = 0)
{
    const std::optional<QRect> place = settledPlace(reader, name, role, left);
    if (place)
        input.click(place->center(), 1);
    return place.has_value();
}

/// Waits until the window shows a control named `name`.
bool waitForNamed(ScreenReader &reader, const QString &name)
{
    const QDeadlineTimer deadline(30000);
    do {
        for (const ScreenReader::Control &control : reader.controls(application)) {
            if (control.name == name)
                return true;
        }
        pause(200);
    } while (!deadline.hasExpired());
    std::fprintf(stderr, "nothing named %s\n", qPrintable(name));
    return false;
}

/// The parents' settings opened from the program's menu and unlocked with the PIN, beside
/// the learning window; the gift sheet's minute price raised by one and its save measured
/// in the settings window.
bool measureGiftSheetSave(ScreenReader &reader, XKeyInjector &input, XWindowProbe &display)
{
    if (!clickNamed(reader, input, QStringLiteral("Kivora"), QStringLiteral("menu bar"))
        || !clickNamed(reader, input, QStringLiteral("设置…")))
        return false;
    std::optional<uint32_t> settings;
    const QDeadlineTimer deadline(30000);
    while (!(settings = display.findWindow(QStringLiteral("设置"))) && !deadline.hasExpired())
        pause(200);
    if (!settings) {
        std::fprintf(stderr, "the settings window did not open\n");
        return false;
    }
    // Its controls are told apart from the learning window's by where they are.
    constexpr int settingsLeft = 960;
    display.setGeometry(*settings, QRect(settingsLeft, 0, 940, 1150));
    input.focus(*settings);
    if (!clickNamed(reader, input, QStringLiteral("解锁家长设置"), QString(), settingsLeft)
        || !clickNamed(reader, input, QStringLiteral("确认"), ScreenReader::button, settingsLeft))
        return false;
    input.typeDigits(parentPIN);
    input.tap(XKeyInjector::Return);
    if (!waitForNamed(reader, QStringLiteral("家长管理菜单"))
        || !clickNamed(reader, input, QStringLiteral("礼品与兑换"), QString(), settingsLeft)
        || !clickNamed(reader, input, QStringLiteral("管理礼品与观看设置"), QString(), settingsLeft)
        || !waitForNamed(reader, QStringLiteral("每分钟 1 张心愿券"))
        || !clickNamed(reader, input, QStringLiteral("每分钟心愿券 增加"), QString(), settingsLeft)
        || !waitForNamed(reader, QStringLiteral("每分钟 2 张心愿券")))
        return false;
    const std::optional<QRect> save = settledPlace(reader, QStringLiteral("保存"), ScreenReader::button, settingsLeft);
    if (!save)
        return false;
    WindowSettling settling(display, *settings);
    ReactionProbe probe{settling, input};
    probe.click(QStringLiteral("保存 (gift sheet)"), save->center());
    return true;
}

bool measureReactions(const DesktopSession &desktop, XWindowProbe &display)
{
    // The reader asks for the accessibility bus before the program starts, which then
    // shows its controls there.
    ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    ProgramRun run = learningWindow(desktop, true);
    qint64 origin = 0;
    const std::optional<uint32_t> window = startAndFindWindow("Kivora", run, display, origin);
    if (!window)
        return false;
    WindowSettling settling(display, *window);
    if (!settling.settled(origin, quietMilliseconds, 60000)) {
        std::fprintf(stderr, "Kivora: the window never settled\n");
        return false;
    }
    // At its first size the side column's last rows lie under its lower edge, where a
    // click lands on nothing: the window is made tall enough to show them all.
    display.resize(*window, QSize(display.size(*window).width(), reactionWindowHeight));
    if (!settling.settled(WindowSettling::steadyNanoseconds(), quietMilliseconds, 30000)) {
        std::fprintf(stderr, "Kivora: the window never settled at its new size\n");
        return false;
    }
    XKeyInjector input;
    input.focus(*window);
    ReactionProbe probe{settling, input};
    std::printf("first reactions to a click, first opening of each page (screen reader on; goal: answered <= 200 ms)\n");
    std::printf("  %-22s %12s %12s\n", "click", "answered ms", "settled ms");
    for (const QString &row : pageRows) {
        const std::optional<QRect> place = findButton(reader, row);
        if (!place) {
            QStringList shown;
            for (const ScreenReader::Control &control : reader.controls(application))
                shown << control.role + QStringLiteral(": ") + control.name;
            std::fprintf(stderr, "no row %s among: %s\n", qPrintable(row), qPrintable(shown.join(QStringLiteral(", "))));
            return false;
        }
        probe.click(row, place->center());
    }
    QThread::msleep(idleMilliseconds);
    std::printf("  %-40s %9.1f MiB (goal <= 130 MiB; the map page's web engine not opened)\n",
                "resident memory back in the hall", residentMiB(run.process().processId()));
    std::fflush(stdout);
    const std::optional<QRect> vocabulary = findButton(reader, QStringLiteral("背单词"));
    if (!vocabulary)
        return false;
    input.click(vocabulary->center(), 1);
    return measureVocabularyAnswer(reader, input, probe) && measureGiftSheetSave(reader, input, display);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() > 1)
        measuredProgram = app.arguments().at(1);
    std::printf("measured program: %s\n", qPrintable(measuredProgram));
    if (QStandardPaths::findExecutable(anchorProgram).isEmpty()) {
        std::fprintf(stderr, "KTouch, the anchor, is not installed (scripts/install-deps --bench installs it)\n");
        return 1;
    }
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
    setUpSignedInComputer(parentPIN, QStringLiteral("小雨"));
    // The reactions first, on the program's first start: its first opening of each page.
    const bool reacted = measureReactions(desktop, display);
    return reacted && measureStarts(desktop, display) ? 0 : 1;
}
