// The memory the real program (Release with its test hooks) gives back after the child's
// videos and map pages, beside its own idle memory in the same run: the resident set in the
// hall before either page first opens (the anchor); 20 s after a visit of the videos page
// that plays nothing; then for the whole tree (the program and the web engine's helper
// processes) while the map page shows a map site of the run's own on 127.0.0.1, and 10 s and
// 60 s after going back to the hall. Beside each, the program's own resident set (anonymous
// and in files) and thread count, the helpers' kinds and their resident and anonymous sets,
// and after leaving the map the files whose pages the program keeps. On one fresh desktop
// login made for the run (home, session bus, keyring).
// Usage: bench_page_memory [kivora binary]; without one, the binary built beside it.

#include "Kivora/Map/MapAddress.h"
#include "bench/Learning/SignedInComputer.h"
#include "tests/Kivora/Map/MapTestSite.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <unistd.h>

using namespace kivora;
using namespace kivora::test;
using kivora::bench::pause;

namespace {

const QString application = QStringLiteral("kivora");
/// The goal: the tree within this many times its idle resident set 10 s after the map page.
constexpr double goalRatio = 1.3;
/// The goal: the program within this many MiB of its idle resident set 20 s after the videos
/// page (130 MiB against 124 MiB).
constexpr double videosGoalMiB = 6;

/// The field `name` ("VmRSS:", "Pss:") of a /proc file of `pid`, in KiB; 0 when unread.
qint64 procKiB(qint64 pid, const char *file, const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

/// The parent of process `pid`; 0 when unread.
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold spaces, the last ')' ends it.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

/// `root` and every process descended from it.
QList<qint64> processTree(qint64 root)
{
    QList<qint64> tree{root};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QHash<qint64, qint64> parents;
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number)
            parents.insert(pid, parentOf(pid));
    }
    for (qsizetype next = 0; next < tree.size(); ++next) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == tree.at(next))
                tree.append(it.key());
        }
    }
    return tree;
}

/// The resident KiB of process `pid` in each file it maps (its libraries and data files).
QHash<QString, qint64> residentByFile(qint64 pid)
{
    QHash<QString, qint64> files;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return files;
    QString file;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A field of the mapping ("Rss: 12 kB"), or the header of the next one: "start-end
        // perms offset device inode [path]".
        if (fields.first().endsWith(':')) {
            if (fields.first() == "Rss:" && fields.size() > 1 && !file.isEmpty())
                files[file] += fields.at(1).toLongLong();
        } else {
            file = fields.size() > 5 && fields.at(5).startsWith('/') ? QString::fromLocal8Bit(fields.at(5)) : QString();
        }
    }
    return files;
}

/// The helpers' kinds, from their command lines ("zygote", "renderer", ...).
QStringList helperKinds(const QList<qint64> &tree)
{
    QStringList kinds;
    for (qsizetype index = 1; index < tree.size(); ++index) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(tree.at(index)));
        QString kind = QStringLiteral("?");
        // The engine's processes may rewrite their command line as one line of text.
        static const QRegularExpression type(QStringLiteral("--type=([a-z-]+)"));
        if (command.open(QIODevice::ReadOnly)) {
            if (const QRegularExpressionMatch found = type.match(QString::fromLocal8Bit(command.readAll()));
                found.hasMatch())
                kind = found.captured(1);
        }
        kinds << kind;
    }
    kinds.sort();
    return kinds;
}

struct TreeMemory {
    double residentMiB = 0;
    /// The helpers' resident set in anonymous memory: what is theirs alone (their pages of
    /// the engine's library are those the program maps as well).
    double helpersAnonymousMiB = 0;
    double programMiB = 0;
    /// The program's resident set in anonymous memory (its heaps, stacks) and in pages of
    /// files (its libraries' code and data).
    double programAnonymousMiB = 0;
    double programFileMiB = 0;
    int programThreads = 0;
    QStringList helpers;
    QHash<QString, qint64> programFiles;
};

TreeMemory treeMemory(qint64 program)
{
    TreeMemory memory;
    const QList<qint64> tree = processTree(program);
    for (const qint64 pid : tree) {
        memory.residentMiB += procKiB(pid, "status", "VmRSS:") / 1024.0;
        if (pid != program)
            memory.helpersAnonymousMiB += procKiB(pid, "status", "RssAnon:") / 1024.0;
    }
    memory.programMiB = procKiB(program, "status", "VmRSS:") / 1024.0;
    memory.programAnonymousMiB = procKiB(program, "status", "RssAnon:") / 1024.0;
    memory.programFileMiB = procKiB(program, "status", "RssFile:") / 1024.0;
    memory.programThreads = int(procKiB(program, "status", "Threads:"));
    memory.helpers = helperKinds(tree);
    memory.programFiles = residentByFile(program);
    return memory;
}

void printRow(const char *what, const TreeMemory &memory, const TreeMemory &idle)
{
    std::printf("  %-24s tree %6.1f MiB (%.2f x idle); program %6.1f MiB (anonymous %5.1f, files %6.1f), %2d threads;"
                " helpers: %s, %5.1f MiB, anonymous %4.1f\n",
                what, memory.residentMiB, memory.residentMiB / idle.residentMiB, memory.programMiB,
                memory.programAnonymousMiB, memory.programFileMiB, memory.programThreads,
                memory.helpers.isEmpty() ? "none" : qPrintable(memory.helpers.join(QStringLiteral(", "))),
                memory.residentMiB - memory.programMiB, memory.helpersAnonymousMiB);
    std::fflush(stdout);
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

/// The files whose resident pages in the program grew most from `idle` to `now`.
void printGrownFiles(const TreeMemory &now, const TreeMemory &idle)
{
    QList<std::pair<qint64, QString>> grown;
    for (auto it = now.programFiles.cbegin(); it != now.programFiles.cend(); ++it)
        grown.append({it.value() - idle.programFiles.value(it.key()), it.key()});
    std::sort(grown.begin(), grown.end(), std::greater<>());
    std::printf("  the program's file pages that stay, beside idle:");
    for (qsizetype index = 0; index < std::min<qsizetype>(4, grown.size()); ++index)
        std::printf("%s %s +%.1f MiB", index ? "," : "", qPrintable(QFileInfo(grown.at(index).second).fileName()),
                    grown.at(index).first / 1024.0);
    std::printf("\n");
}

/// Whether process `pid` has the file `name` mapped.
bool maps(qint64 pid, const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/%1/maps").arg(pid));
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(name);
}

/// Opens the videos page, plays nothing, goes back to the hall and prints the memory 20 s
/// later beside idle.
bool visitVideosPage(ScreenReader &reader, XKeyInjector &input, qint64 pid, const TreeMemory &idle)
{
    const auto videos = findButton(reader, QStringLiteral("视频库"));
    if (!videos)
        return false;
    input.click(videos->center(), 1);
    pause(5000);
    const auto hall = findButton(reader, QStringLiteral("学习大厅"));
    if (!hall)
        return false;
    input.click(hall->center(), 1);
    pause(20000);
    const TreeMemory after = treeMemory(pid);
    printRow("20 s after the videos page", after, idle);
    std::printf("  goal: program <= idle + %.0f MiB 20 s after the videos page (%.1f MiB): %s; media module loaded: %s\n",
                videosGoalMiB, idle.programMiB + videosGoalMiB,
                after.programMiB <= idle.programMiB + videosGoalMiB ? "met" : "not met",
                maps(pid, "libkivora-media.so") ? "yes" : "no");
    return true;
}

/// Opens the map page, lets it load the site, goes back to the hall and prints the tree's
/// memory 10 s and 60 s later beside idle.
bool visitMapPage(ScreenReader &reader, XKeyInjector &input, const MapTestSite &site, const QRect &mapRow, qint64 pid,
                  const TreeMemory &idle)
{
    input.click(mapRow.center(), 1);
    const QDeadlineTimer loaded(60000);
    while (!site.received("/") && !loaded.hasExpired())
        pause(100);
    pause(5000);
    printRow(site.received("/") ? "the map page shown" : "the map page shown (site never asked)",
             treeMemory(pid), idle);
    const auto hall = findButton(reader, QStringLiteral("学习大厅"));
    if (!hall)
        return false;
    input.click(hall->center(), 1);
    pause(10000);
    const TreeMemory after = treeMemory(pid);
    printRow("10 s after leaving it", after, idle);
    printGrownFiles(after, idle);
    std::printf("  goal: tree <= %.1f x idle 10 s after leaving (%.1f MiB): %s\n", goalRatio,
                goalRatio * idle.residentMiB, after.residentMiB <= goalRatio * idle.residentMiB ? "met" : "not met");
    pause(50000);
    printRow("60 s after leaving it", treeMemory(pid), idle);
    return true;
}

bool measure(const DesktopSession &desktop, const QString &program, XWindowProbe &display)
{
    MapTestSite site;
    QString error;
    if (!site.prepare(desktop.home(), &error) || !site.listen()) {
        std::fprintf(stderr, "the map site did not start: %s\n", qPrintable(error));
        return false;
    }
    ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    QTemporaryDir temporary;
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    environment.insert(ScreenReader::programVariable, QStringLiteral("1"));
    environment.insert(QString::fromLatin1(MapAddress::testEnvironmentVariable),
                       site.address(QStringLiteral("127.0.0.1"), QStringLiteral("/")));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    if (::geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    QProcess kivora;
    kivora.setProcessEnvironment(environment);
    kivora.setProgram(program);
    kivora.setStandardOutputFile(QProcess::nullDevice());
    kivora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kivora.start();
    bool done = false;
    if (kivora.waitForStarted(10000)) {
        const qint64 pid = kivora.processId();
        XKeyInjector input;
        std::optional<QRect> mapRow = findButton(reader, QStringLiteral("地图"));
        if (const auto window = display.findWindowOfProcess(pid); window && mapRow) {
            input.focus(*window);
            pause(5000);
            const TreeMemory idle = treeMemory(pid);
            std::printf("the program's tree (the program and its helper processes) after the videos and map pages\n");
            printRow("idle in the hall (anchor)", idle, idle);
            if (visitVideosPage(reader, input, pid, idle))
                done = visitMapPage(reader, input, site, *mapRow, pid, idle);
        }
    }
    kivora.terminate();
    if (!kivora.waitForFinished(10000)) {
        kivora.kill();
        kivora.waitForFinished(5000);
    }
    clearAppendOnlyFlags(temporary.path());
    return done;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString program = app.arguments().size() > 1 ? app.arguments().at(1) : QStringLiteral(KIVORA_BINARY);
    std::printf("measured program: %s\n", qPrintable(program));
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
    bench::setUpSignedInComputer(QStringLiteral("2468"), QStringLiteral("小雨"));
    return measure(desktop, program, display) ? 0 : 1;
}
