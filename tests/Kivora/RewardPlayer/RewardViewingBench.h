#pragma once

// One child watching in the reward player: a real training database with banked viewing
// time, a real activity journal, a clock that moves only when told, the assignment check and
// the players as the test sets them up.

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Wallet/WalletTotals.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"
#include "tests/Kivora/Pairing/VideoFakes.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"

#include <QDBusConnection>
#include <QTemporaryDir>

namespace kivora::test {

/// The family's site the child watches.
inline VideoEntry benchSite()
{
    static const VideoEntry site = VideoEntry::create(QStringLiteral("动画乐园"), QStringLiteral("https://video.example/"),
                                                      {QStringLiteral("video.example")}, QString());
    return site;
}

class RewardViewingBench {
public:
    /// Noon of Wednesday 13 March 2024, UTC; viewing allowed all day, 600 minutes a day.
    static inline const Date noon = testing::noonOfMarch(13);
    static inline const QString today = QStringLiteral("2024-03-13");

    explicit RewardViewingBench(qint64 bankedSeconds, const QDBusConnection &systemBus = QDBusConnection(QStringLiteral("none")),
                                SystemEvents *events = nullptr)
        : clock(noon.unixSeconds(), 1000, 1000)
        , scope(clock)
        , defaults(folder.filePath(QStringLiteral("defaults.json")))
        , journal(defaults)
        , ownEvents(QDBusConnection(QStringLiteral("none")), QDBusConnection(QStringLiteral("none")))
    {
        child.id = QUuid::createUuid();
        child.name = QStringLiteral("小明");
        rules.zone = QStringLiteral("UTC");
        rules.opens = 0;
        rules.closes = 0;
        rules.weekdayMinutes = 600;
        rules.weekendMinutes = 600;
        rules.videoSites = QList<VideoEntry>{benchSite()};
        ledger.setRules(rules);
        ledger.append(testing::ledgerEvent(QStringLiteral("redeem:0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9"),
                                           WalletEvent::Kind::redeem, -10, noon.addingSeconds(-3600), today,
                                           bankedSeconds));
        RewardPlayer::Services services;
        services.assignmentCheck = [this](QUuid, TrainingStore &store) -> QCoro::Task<RewardPlayer::AssignmentAnswer> {
            if (linkFailure)
                std::rethrow_exception(linkFailure);
            co_return RewardPlayer::AssignmentAnswer{store.appliedRules(), store.rewardReport().generation, paired};
        };
        services.makeMedia = [this](const RewardSelection &selection, const QUuid &, double, TrainingStore &) {
            auto media = std::make_unique<FakeMedia>();
            media->url = QUrl(benchSite().url);
            if (const LibraryVideo *video = selection.video()) {
                const VideoCache *cache = library.cache();
                media->movie = video->vaultMedia() || (cache && library.videoCache.playable.contains(video->id));
                if (!video->vaultMedia() && media->movie)
                    media->cache = library.videoCache.cacheEntries.value(video->id);
            }
            ++mediaMade;
            if (makeMedia) {
                std::unique_ptr<ViewingMedia> made = makeMedia(selection);
                if (made)
                    return made;
            }
            media->view = mediaView;
            lastMedia = media.get();
            return std::unique_ptr<ViewingMedia>(std::move(media));
        };
        services.signedInChild = [this] { return std::optional<QUuid>(child.id); };
        services.profiles = [this] { return QList<ChildProfile>{child}; };
        services.showProblem = [this](const QString &text) { problems.append(text); };
        services.videoVisible = [this] { return visible; };
        services.activityLog = &journal;
        services.library = &library;
        services.systemEvents = events ? events : &ownEvents;
        services.systemBus = systemBus;
        player = std::make_unique<RewardPlayer>(std::move(services));
    }

    TrainingStore &store() { return ledger.store(); }

    void watch(const RewardSelection &selection)
    {
        player->startWatching(child, selection, &store());
        QTRY_VERIFY(!player->checking());
    }
    void watchSite() { watch(RewardSelection::website(benchSite())); }

    /// Lets `seconds` pass while the child watches, then runs one accounting step.
    void watchFor(double seconds, bool force = false)
    {
        clock.advance(seconds);
        player->tick(force);
    }

    qint64 watchedSeconds() { return WalletTotals(ledger.events(), today).watched; }

    /// Sets the rules in force in the child's database.
    void storeRules(const RewardRules &newRules) { ledger.setRules(newRules); }

    QTemporaryDir folder;
    ManualClock clock;
    ScopedClock scope;
    testing::LedgerStore ledger;
    UserDefaults defaults;
    MacActivityLog journal;
    SystemEvents ownEvents;
    FakeVideoLibrary library;
    ChildProfile child;
    RewardRules rules;
    bool paired = false;
    bool visible = true;
    std::exception_ptr linkFailure;
    QStringList problems;
    FakeMedia *lastMedia = nullptr;
    /// What the video side shows for each fake player.
    QObject *mediaView = nullptr;
    /// Makes the player of a selection instead of a fake one, when it answers one; throws to
    /// fail the opening.
    std::function<std::unique_ptr<ViewingMedia>(const RewardSelection &)> makeMedia;
    int mediaMade = 0;
    std::unique_ptr<RewardPlayer> player;
};

} // namespace kivora::test
