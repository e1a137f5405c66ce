#pragma once

// The child's video library over a real learning window: a session in test mode with the
// child's real training database, a real video library in a temporary folder with a cache
// whose answers the test sets, and a reward player that opens what the page hands it with
// players that only pretend to play.

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"
#include "tests/Kivora/Learning/RewardWindowFixture.h"
#include "tests/Kivora/Pairing/VideoFakes.h"

#include <QDBusConnection>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <memory>

namespace kivora::test {

/// A vault video of the library's own.
inline LibraryVideo ownVaultVideo(const QString &name, const QSet<QUuid> &tags = {}, std::optional<double> duration = 120)
{
    return LibraryVideo::make(QUuid::createUuid(), name, tags, VaultMedia{QUuid::createUuid(), 1000}, duration, true);
}

/// A web video of the library's own.
inline LibraryVideo ownWebVideo(const QString &name, bool resumable)
{
    return LibraryVideo::make(QUuid::createUuid(), name, {},
                              LibraryWebPage::make(QUrl(QStringLiteral("https://video.example/") + name)), 60, resumable);
}

/// A vault video reviewed on this computer, so a free video.
inline LibraryVideo reviewedVideo(const QString &name, VideoReview::State state = VideoReview::State::approved)
{
    LibraryVideo video = ownVaultVideo(name);
    video.localReview = VideoReview{QUuid::createUuid(), state, {}};
    return video;
}

/// The program's library owner as the page sees it: a real library, and the test's cache.
/// Installed as the program's owner while it lives, so a learning window made afterwards
/// follows it from the start.
class PageVideoLibrary : public MacVideoLibrary {
public:
    explicit PageVideoLibrary(const QString &folder)
        : content(std::make_shared<VideoLibrary>(folder, Crypto::randomBytes(32)))
    {
        MacVideoLibrary::setShared(this);
    }
    ~PageVideoLibrary() override { MacVideoLibrary::setShared(nullptr); }

    std::shared_ptr<VideoLibrary> content;
    bool open = true;
    FakeVideoCache videoCache;
    bool cacheOpen = true;

    std::shared_ptr<VideoLibrary> library() override { return open ? content : nullptr; }
    VideoCache *cache() override { return cacheOpen ? &videoCache : nullptr; }
    std::optional<QString> cacheProblem() const override { return std::nullopt; }
    std::optional<QUuid> sharedFamily() const override { return std::nullopt; }
    void reload() override {}
    bool reloadForSharedFamily(const FamilyVideoCatalog &) override { return false; }
    void clearFamilySharing() override {}
    void configurePlaybackService(const MacActivityBinding &, const std::optional<QByteArray> &) override {}
};

class LibraryPageFixture {
public:
    LibraryPageFixture()
        : owner(folder.filePath(QStringLiteral("library")))
        , defaults(folder.filePath(QStringLiteral("defaults.json")))
        , journal(defaults)
        , events(QDBusConnection(QStringLiteral("none")), QDBusConnection(QStringLiteral("none")))
    {
        RewardPlayer::Services services;
        services.assignmentCheck = [](QUuid, TrainingStore &store) -> QCoro::Task<RewardPlayer::AssignmentAnswer> {
            co_return RewardPlayer::AssignmentAnswer{store.appliedRules(), store.rewardReport().generation, false};
        };
        services.makeMedia = [this](const RewardSelection &selection, const QUuid &, double, TrainingStore &) {
            auto media = std::make_unique<FakeMedia>();
            media->movie = selection.video() != nullptr;
            media->title = selection.title();
            if (const RewardSelection::Website *site = selection.site())
                media->url = site->startPage.value_or(QUrl(site->entry.url));
            opened.append(selection.title());
            return std::unique_ptr<ViewingMedia>(std::move(media));
        };
        services.signedInChild = [this] { return std::optional<QUuid>(window.child()); };
        services.profiles = [this] { return window.session().profiles(); };
        services.showProblem = [](const QString &) {};
        services.videoVisible = [] { return true; };
        services.activityLog = &journal;
        services.library = &owner;
        services.systemEvents = &events;
        services.systemBus = QDBusConnection(QStringLiteral("none"));
        player = std::make_unique<RewardPlayer>(std::move(services));
    }

    ~LibraryPageFixture()
    {
        player.reset();
        MacVideoLibrary::setShared(nullptr);
    }

    VideoLibrary &library() { return *owner.content; }
    Trainer &model() { return window.model(); }
    QUuid child() const { return window.child(); }

    /// Adds videos to the end of the catalogue.
    void add(const QList<LibraryVideo> &videos)
    {
        VideoLibraryIndex index = library().index();
        index.videos.append(videos);
        library().save(index);
    }
    /// A tag of the library; its id.
    QUuid addTag(const QString &name)
    {
        library().addTag(name);
        return library().tags().constLast().id;
    }

    /// Changes the family's rules on this computer, then the window reloads.
    void editRules(const std::function<void(RewardCatalog &)> &edit)
    {
        RewardCatalog catalog = window.store().appliedRules().catalog();
        edit(catalog);
        window.editCatalog(catalog);
    }
    /// Records `milliseconds` of free video watched today, then the window reloads.
    void watchFree(qint64 milliseconds)
    {
        TrainingStore &store = window.store();
        store.recordFreeVideoTime(store.appliedRules().familyDay(Date::now()), QUuid::createUuid(), milliseconds);
        model().refreshRewards();
    }
    /// Alters (or puts back) the first ledger line by hand, a digit of its data changed, so
    /// the wallet fails its check at the next reload.
    void alterLedger(bool altered)
    {
        window.store().queue().write([this, altered](Database &database) {
            const QString first = QStringLiteral("(SELECT min(rowid) FROM rewardEvent)");
            if (altered) {
                m_ledgerLine = database.fetchScalar<QByteArray>(QStringLiteral("SELECT data FROM rewardEvent WHERE rowid = ") + first);
                QByteArray data = m_ledgerLine;
                const auto digit = std::find_if(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
                *digit = *digit == '0' ? '1' : '0';
                database.execute(QStringLiteral("UPDATE rewardEvent SET data = ?1 WHERE rowid = ") + first, {data});
            } else {
                database.execute(QStringLiteral("UPDATE rewardEvent SET data = ?1 WHERE rowid = ") + first, {m_ledgerLine});
            }
        });
    }

    /// Moves the table of free-video time aside (or back), so the next reload fails (or works).
    void hideFreeVideoTable(bool hidden)
    {
        const QString rename = hidden ? QStringLiteral("ALTER TABLE freeVideoPlayback RENAME TO freeVideoPlaybackAside")
                                      : QStringLiteral("ALTER TABLE freeVideoPlaybackAside RENAME TO freeVideoPlayback");
        window.store().queue().write([&rename](Database &database) { database.execute(rename); });
    }

    /// Buys `minutes` of viewing with tickets the parents give.
    void bankMinutes(qint64 minutes)
    {
        try {
            window.adjust(minutes * 10, QStringLiteral("测试奖励"));
            TrainingStore &store = window.store();
            const RewardReport report = store.rewardReport();
            store.redeemMinutes(minutes, QUuid::createUuid(), report.generation, report.revision,
                                store.appliedRules().starPrice, true, Date::now());
        } catch (const std::exception &error) {
            QFAIL(error.what());
        }
        model().refreshRewards();
    }

    QTemporaryDir folder;
    PageVideoLibrary owner;
    RewardWindowFixture window;
    UserDefaults defaults;
    MacActivityLog journal;
    SystemEvents events;
    /// The title of each selection a player was made for, in order.
    QStringList opened;
    std::unique_ptr<RewardPlayer> player;

private:
    QByteArray m_ledgerLine;
};

} // namespace kivora::test
