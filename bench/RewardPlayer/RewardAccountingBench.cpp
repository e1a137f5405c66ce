// The reward player's accounting, each figure beside its anchor measured in the same run:
// the process CPU while a viewing is counted (ticks five times a second, a settle every 5 s
// into a real training database, the watch journal) beside the same process idle for as
// long; the watch seconds recorded in the wallet beside the bench's own monotonic clock.
// Usage: bench_reward_accounting [cpu seconds, 60] [accuracy seconds, 600]
// The player is a stand-in that always plays, so the CPU figure is the accounting's own.
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Wallet/WalletTotals.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace kivora;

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

void runEventLoop(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(qint64(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

VideoEntry benchEntry()
{
    static const VideoEntry entry = VideoEntry::create(QStringLiteral("动画乐园"), QStringLiteral("https://video.example/"),
                                                       {QStringLiteral("video.example")}, QString());
    return entry;
}

struct Viewing {
    QTemporaryDir folder;
    testing::LedgerStore ledger;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    MacActivityLog journal{defaults};
    SystemEvents events{QDBusConnection(QStringLiteral("none")), QDBusConnection(QStringLiteral("none"))};
    ChildProfile child;
    std::unique_ptr<RewardPlayer> player;

    Viewing()
    {
        child.id = QUuid::createUuid();
        child.name = QStringLiteral("小明");
        RewardRules rules;
        rules.opens = 0;
        rules.closes = 0;
        rules.weekdayMinutes = 1440;
        rules.weekendMinutes = 1440;
        rules.videoSites = QList<VideoEntry>{benchEntry()};
        ledger.setRules(rules);
        const Date now = Date::now();
        ledger.append(testing::ledgerEvent(QStringLiteral("redeem:0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9"),
                                           WalletEvent::Kind::redeem, -10, now, rules.familyDay(now), 86400));
        RewardPlayer::Services services;
        services.familyLink = [](QUuid, TrainingStore &store) -> QCoro::Task<RewardPlayer::FamilyLinkAnswer> {
            co_return RewardPlayer::FamilyLinkAnswer{store.appliedRules(), store.rewardReport().generation, false};
        };
        services.makeMedia = [](const RewardSelection &, const QUuid &, double, TrainingStore &) {
            return std::unique_ptr<ViewingMedia>(std::make_unique<AlwaysPlaying>());
        };
        services.signedInChild = [this] { return std::optional<QUuid>(child.id); };
        services.profiles = [this] { return QList<ChildProfile>{child}; };
        services.showProblem = [](const QString &text) { std::fprintf(stderr, "problem: %s\n", qPrintable(text)); };
        services.videoVisible = [] { return true; };
        services.activityLog = &journal;
        services.systemEvents = &events;
        services.systemBus = QDBusConnection(QStringLiteral("none"));
        player = std::make_unique<RewardPlayer>(std::move(services));
    }

    /// Starts counting; the bench's own monotonic clock starts when counting does.
    bool start(QElapsedTimer &clock)
    {
        player->startWatching(child, RewardSelection::website(benchEntry()), &ledger.store());
        QElapsedTimer wait;
        wait.start();
        while (player->resting() && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        clock.start();
        return !player->resting();
    }

    qint64 watchedSeconds()
    {
        return WalletTotals(ledger.events(), ledger.store().appliedRules().familyDay(Date::now())).watched;
    }
};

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
        Viewing viewing;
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

    Viewing viewing;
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
