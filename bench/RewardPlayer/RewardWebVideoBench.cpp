// The reward player while a real web video plays, each figure beside its anchor in one run:
// the CPU of the whole program (its own process and the web engine's processes) while the
// child watches a looping video of a loopback HTTPS site in the locked web view, with its
// page scripts, watch probe, position keeper and accounting, beside the same page in a plain
// web view for as long (and the idle program); then the watch seconds recorded while the
// site plays, beside the bench's own monotonic clock.
// Usage: bench_reward_web_video [cpu seconds, 60] [accuracy seconds, 600]
#include "bench/RewardPlayer/RewardViewingFixture.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/WebVideo/WebVideoTestSite.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <map>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Kivora_WebVideoPlugin)

using namespace kivora;

namespace {

constexpr double warmUpSeconds = 8;
const QString siteName = QStringLiteral("video.example");
const QString pageAddress = QStringLiteral("https://video.example/watch/1");

const QByteArray plainViewQml = "import QtQuick\nimport QtWebEngine\n"
                                "WebEngineView {\n"
                                "  profile: WebEngineProfile { offTheRecord: true }\n"
                                "  url: 'https://video.example/watch/1'\n"
                                "}\n";

// User and system CPU seconds of one process from /proc/<pid>/stat.
double processCpu(const QString &pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // Fields after the command name, which may hold spaces, start behind its ")".
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

QString parentOf(const QString &pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    return QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1));
}

// CPU seconds of this process and each of its descendants, by process id.
std::map<QString, double> programCpu()
{
    std::map<QString, QString> parents;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toInt() > 0)
            parents[pid] = parentOf(pid);
    }
    const QString self = QString::number(getpid());
    std::map<QString, double> cpu;
    for (const auto &[pid, parent] : parents) {
        QString ancestor = pid;
        for (int depth = 0; depth < 16 && !ancestor.isEmpty() && ancestor != self; ++depth)
            ancestor = parents.count(ancestor) ? parents[ancestor] : QString();
        if (ancestor == self)
            cpu[pid] = processCpu(pid);
    }
    return cpu;
}

// CPU seconds the program used over `seconds` of running its event loop.
double measureCpu(double seconds)
{
    const std::map<QString, double> before = programCpu();
    bench::runEventLoop(seconds);
    double used = 0;
    for (const auto &[pid, cpu] : programCpu())
        used += cpu - (before.count(pid) ? before.at(pid) : 0.0);
    return used;
}

std::unique_ptr<QQuickView> showWindow()
{
    auto window = std::make_unique<QQuickView>();
    window->setResizeMode(QQuickView::SizeRootObjectToView);
    window->resize(960, 600);
    window->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    // The engine's sandbox needs user namespaces, which containers and build machines often
    // lack; without them its renderer never starts. The bench loads only its own pages.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    AppPaths::configure(true);
    // The site's server needs the application's event dispatcher, so it comes after it; the
    // web engine reads its flags only when its first view is made.
    test::WebVideoTestSite testSite;
    QString error;
    if (!testSite.prepare(home.path(), {siteName}, &error) || !testSite.listen()) {
        std::fprintf(stderr, "no test site: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-gpu --host-resolver-rules=\"" + testSite.resolverRules({siteName}) + "\"");
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const double accuracySeconds = argc > 2 ? std::atof(argv[2]) : 600;

    const QByteArray video = test::WebVideoTestSite::testClip(10, QStringLiteral("640x360"), 25, QStringLiteral("500k"));
    if (video.size() < 10'000) {
        std::fprintf(stderr, "ffmpeg made no video\n");
        return 1;
    }
    testSite.setPage("/media/clip.webm", {"200 OK", "video/webm", {}, video});
    testSite.setPage("/watch/1", {"200 OK", "text/html; charset=utf-8", {},
                              test::WebVideoTestSite::html("小熊", "<video src=\"/media/clip.webm\" autoplay muted "
                                                                   "loop playsinline width=\"640\" height=\"360\"></video>")});

    // The program idle, before any web view exists.
    const double idleCpu = measureCpu(seconds);

    // The anchor: the page in a plain web view.
    double plainCpu = 0;
    {
        std::unique_ptr<QQuickView> window = showWindow();
        QQmlComponent component(window->engine());
        component.setData(plainViewQml, QUrl());
        std::unique_ptr<QObject> view(component.create());
        auto *item = qobject_cast<QQuickItem *>(view.get());
        if (!item) {
            std::fprintf(stderr, "no plain view: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        item->setParentItem(window->contentItem());
        item->setSize(QSizeF(960, 600));
        window->show();
        bench::runEventLoop(warmUpSeconds);
        plainCpu = measureCpu(seconds);
    }

    // The reward player with the program's own locked web view of the site.
    double rewardCpu = 0;
    qint64 watched = 0;
    double anchor = 0;
    bool playingAtEnd = false;
    {
        const VideoEntry entry = VideoEntry::create(QStringLiteral("小熊频道"), pageAddress, {siteName},
                                                    QStringLiteral("/watch"));
        bench::RewardViewing viewing(entry, {});
        QElapsedTimer clock;
        std::unique_ptr<QQuickView> window = showWindow();
        if (!viewing.start(clock) || !viewing.player->media()) {
            std::fprintf(stderr, "viewing did not start: %s\n", qPrintable(viewing.player->message()));
            return 1;
        }
        // The page's view is made in the window's engine, as the video side shows it.
        viewing.player->setHostWindow(window.get());
        auto *page = qobject_cast<QQuickItem *>(viewing.player->media()->viewObject());
        if (!page) {
            std::fprintf(stderr, "the site's page has no view\n");
            return 1;
        }
        page->setParentItem(window->contentItem());
        page->setSize(QSizeF(960, 600));
        window->show();
        // The page loads and its video starts playing.
        QElapsedTimer waiting;
        waiting.start();
        while (viewing.player->media() && !viewing.player->media()->playing(ViewingMedia::Instant(0))
               && waiting.elapsed() < 30'000)
            bench::runEventLoop(0.2);
        if (!viewing.player->media() || !viewing.player->media()->playing(ViewingMedia::Instant(0))) {
            std::fprintf(stderr, "the site's video does not play: %s (page %s, \"%s\")\n",
                         qPrintable(viewing.player->message()),
                         viewing.player->media() ? qPrintable(viewing.player->media()->address().toString()) : "none",
                         viewing.player->media() ? qPrintable(viewing.player->media()->pageTitle()) : "");
            for (const auto &request : testSite.requests())
                std::fprintf(stderr, "  served %s %s\n", request.host.constData(), request.path.constData());
            return 1;
        }
        bench::runEventLoop(warmUpSeconds);
        rewardCpu = measureCpu(seconds);
        // The same viewing goes on until the accuracy span is over.
        const double left = accuracySeconds - double(clock.nsecsElapsed()) / 1e9;
        if (left > 0)
            bench::runEventLoop(left);
        playingAtEnd = viewing.player->media() && viewing.player->media()->playing(ViewingMedia::Instant(0));
        viewing.player->stopViewing();
        anchor = double(clock.nsecsElapsed()) / 1e9;
        watched = viewing.watchedSeconds();
    }

    std::printf("CPU over %.0f s of a playing loopback web video: reward player %.3f s (%.2f %% of a core), "
                "plain web view %.3f s (%.2f %%), idle program %.3f s (%.2f %%): extra for the accounting "
                "%.2f %% of a core (goal <= 1 %%)\n",
                seconds, rewardCpu, 100 * rewardCpu / seconds, plainCpu, 100 * plainCpu / seconds, idleCpu,
                100 * idleCpu / seconds, 100 * (rewardCpu - plainCpu) / seconds);
    std::printf("watch seconds while the site played: recorded %lld s, bench's monotonic clock %.3f s: %.3f %% apart "
                "(goal within 0.5 %%)%s\n",
                qlonglong(watched), anchor, 100 * std::abs(double(watched) - anchor) / anchor,
                playingAtEnd ? "" : "; the video was not playing at the end");
    return 0;
}
