// The reward player's accounting, each figure beside its anchor measured in the same run:
// the process CPU while a viewing is counted (ticks five times a second, a settle every 5 s
// into a real training database, the watch journal) beside the same process idle for as
// long; the watch seconds recorded in the wallet beside the bench's own monotonic clock.
// Usage: bench_reward_accounting [cpu seconds, 60] [accuracy seconds, 600]
// The player is a stand-in that always plays, so the CPU figure is the accounting's own.
#include "bench/RewardPlayer/RewardViewingFixture.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace kivora;
using kivora::bench::runEventLoop;

namespace {

class AlwaysPlaying : public ViewingMedia {
public:
    std::optional<Playing> playing(Instant) const override { return Playing{QStringLiteral("bench"), QStringLiteral("测试视频")}; }
    QUrl address() const override { return QUrl(QStringLiteral("https://video.example/watch")); }
    void setSuspended(bool) override {}
    void replay() override {}
    void savePosition() override {}
    void close() override {}
};

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

VideoEntry benchEntry()
{
    static const VideoEntry entry = VideoEntry::create(QStringLiteral("动画乐园"), QStringLiteral("https://video.example/"),
                                                       {QStringLiteral("video.example")}, QString());
    return entry;
}

std::unique_ptr<ViewingMedia> alwaysPlaying(const RewardSelection &, const QUuid &, double, TrainingStore &)
{
    return std::make_unique<AlwaysPlaying>();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt makes a runtime folder of its own in the temporary folder when none is given.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    QGuiApplication app(argc, argv);
    AppPaths::configure(true);
    const double cpuSeconds = argc > 1 ? std::atof(argv[1]) : 60;
    const double accuracySeconds = argc > 2 ? std::atof(argv[2]) : 600;

    const double idleStart = processCpuSeconds();
    runEventLoop(cpuSeconds);
    const double idleCpu = processCpuSeconds() - idleStart;

    double viewingCpu = 0;
    {
        bench::RewardViewing viewing(benchEntry(), alwaysPlaying);
        QElapsedTimer clock;
        if (!viewing.start(clock)) {
            std::fprintf(stderr, "viewing did not start: %s\n", qPrintable(viewing.player->message()));
            return 1;
        }
        const double viewingStart = processCpuSeconds();
        runEventLoop(cpuSeconds);
        viewingCpu = processCpuSeconds() - viewingStart;
        viewing.player->stopViewing();
    }
    std::printf("CPU over %.0f s: viewing counted %.3f s (%.2f %% of a core), idle %.3f s (%.2f %%): "
                "extra %.2f %% of a core (goal <= 1 %%)\n",
                cpuSeconds, viewingCpu, 100 * viewingCpu / cpuSeconds, idleCpu, 100 * idleCpu / cpuSeconds,
                100 * (viewingCpu - idleCpu) / cpuSeconds);

    bench::RewardViewing viewing(benchEntry(), alwaysPlaying);
    QElapsedTimer clock;
    if (!viewing.start(clock))
        return 1;
    runEventLoop(accuracySeconds);
    viewing.player->stopViewing();
    const double anchor = double(clock.nsecsElapsed()) / 1e9;
    const qint64 recorded = viewing.watchedSeconds();
    std::printf("watch seconds over %.0f s: recorded %lld s, bench's monotonic clock %.3f s: %.3f %% apart "
                "(goal within 0.5 %%)\n",
                accuracySeconds, qlonglong(recorded), anchor, 100 * std::abs(double(recorded) - anchor) / anchor);
    return 0;
}
