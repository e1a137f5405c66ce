/*
 * Builds a complete viewing around a temporary folder and a test ledger, then lets a benchmark run
 * it and read back what was recorded. The constructor fills the ledger and wires the player's
 * services to this object's own members. After that the order is start, the event loop for the
 * time to be measured, stopping the player, and last the watched seconds, which come from the
 * ledger and not from the player.
 */
#pragma once

// A child with minutes in a real signed ledger who watches one allowed web site with the
// reward player, as the reward player's benchmarks run it.
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Wallet/WalletTotals.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace kivora::bench {

inline void runEventLoop(double seconds)
{
    QEventLoop loop;
    // The time is cut to whole milliseconds, so 0.2 waits 200 ms; the timer can fire only once the
    // loop below runs.
    QTimer::singleShot(qint64(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

struct RewardViewing {
    using MakeMedia = std::function<std::unique_ptr<ViewingMedia>(const RewardSelection &, const QUuid &, double,
                                                                  TrainingStore &)>;

    // Member order matters: the defaults file lies in this folder and the journal uses the
    // defaults. The player comes last so that it is destroyed first, while all it points to still
    // exists.
    QTemporaryDir folder;
    testing::LedgerStore ledger;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    MacActivityLog journal{defaults};
    // QDBusConnection only looks a name up, and nothing here registers "none", so these
    // connections are not connected to a real bus.
    SystemEvents events{QDBusConnection(QStringLiteral("none")), QDBusConnection(QStringLiteral("none"))};
    VideoEntry entry;
    ChildProfile child;
    std::unique_ptr<RewardPlayer> player;

    /// The child may watch `site` all day; `makeMedia` makes its player (the program's own
    /// when unset).
    RewardViewing(VideoEntry site, MakeMedia makeMedia)
        : entry(std::move(site))
    {
        child.id = QUuid::createUuid();
        child.name = QStringLiteral("小明");
        RewardRules rules;
        rules.opens = 0;
        rules.closes = 0;
        rules.weekdayMinutes = 1440;
        rules.weekendMinutes = 1440;
        rules.videoSites = QList<VideoEntry>{entry};
        ledger.setRules(rules);
        // One instant serves both the event's time and its family day, so the two agree even
        // around a change of day.
        const Date now = Date::now();
        ledger.append(testing::ledgerEvent(QStringLiteral("redeem:0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9"),
                                           WalletEvent::Kind::redeem, -10, now, rules.familyDay(now), 86400));
        RewardPlayer::Services services;
        // Answers from the store itself without waiting for anything. The lambda captures nothing,
        // so the coroutine does not depend on the closure's lifetime.
        services.assignmentCheck = [](QUuid, TrainingStore &store) -> QCoro::Task<RewardPlayer::AssignmentAnswer> {
            co_return RewardPlayer::AssignmentAnswer{store.appliedRules(), store.rewardReport().generation, false};
        };
        services.makeMedia = std::move(makeMedia);
        // These callbacks hold `this`, and the services below hold member addresses, so the object
        // must stay where it was built.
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
        player->startWatching(child, RewardSelection::website(entry), &ledger.store());
        QElapsedTimer wait;
        wait.start();
        // Events are processed here so the player can leave its resting state; after 10 s the wait
        // ends and the result is false.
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

} // namespace kivora::bench
