#pragma once

#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/Video/FollowedLibrary.h"
#include "Kivora/ChildVideoLibrary/LibraryVideoGridModel.h"

#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VideoTagFilter.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kivora {

class MacVideoLibrary;
class VideoLibrary;

/// What the child's video library page shows, derived afresh from the learning window's
/// reward data, the program's video library and its cache whenever one of them changes: the
/// free videos with their tag names and today's free time, the reward time and why viewing
/// is blocked, the two video grids and the videos the history may open. The page's two tag
/// filters are its own state, `all` at first. Filters travel to QML as maps:
/// `{ kind: "all" | "untagged" | "tag", name }` for the free section (by tag name) and
/// `{ kind, id }` for the reward section (by tag id), their kinds read and named by
/// `VideoTagFilterKind`. GUI thread.
class ChildVideoLibraryState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::TrainingViewState *viewState READ viewState WRITE setViewState NOTIFY viewStateChanged)
    Q_PROPERTY(bool libraryOpen READ libraryOpen NOTIFY changed)
    Q_PROPERTY(QString overviewError READ overviewError NOTIFY changed)
    /// The wallet report has been read.
    Q_PROPERTY(bool reportLoaded READ reportLoaded NOTIFY changed)
    /// Today's free-video usage is known.
    Q_PROPERTY(bool freeUsageKnown READ freeUsageKnown NOTIFY changed)
    Q_PROPERTY(int freeWatchedSeconds READ freeWatchedSeconds NOTIFY changed)
    Q_PROPERTY(int freeRemainingSeconds READ freeRemainingSeconds NOTIFY changed)
    /// Why free videos cannot be watched now; empty for none.
    Q_PROPERTY(QString freeStatusMessage READ freeStatusMessage NOTIFY changed)
    Q_PROPERTY(bool canWatchFree READ canWatchFree NOTIFY changed)
    Q_PROPERTY(int watchableSeconds READ watchableSeconds NOTIFY changed)
    /// Why reward viewing is blocked; empty for none.
    Q_PROPERTY(QString blockingReason READ blockingReason NOTIFY changed)
    Q_PROPERTY(bool canWatchRewards READ canWatchRewards NOTIFY changed)
    /// The history's flag, from today's figures of the report.
    Q_PROPERTY(bool historyCanWatchRewards READ historyCanWatchRewards NOTIFY changed)
    /// The library holds videos of its own (not managed by the video cache).
    Q_PROPERTY(bool hasOwnVideos READ hasOwnVideos NOTIFY changed)
    Q_PROPERTY(bool hasFreeVideos READ hasFreeVideos NOTIFY changed)
    Q_PROPERTY(QStringList freeTagNames READ freeTagNames NOTIFY changed)
    /// The library's tags in order, for the reward section's picker: `[{ id, name }]`.
    Q_PROPERTY(QVariantList rewardTags READ rewardTags NOTIFY changed)
    Q_PROPERTY(QVariantMap freeFilter READ freeFilter WRITE setFreeFilter NOTIFY freeFilterChanged)
    Q_PROPERTY(QVariantMap rewardFilter READ rewardFilter WRITE setRewardFilter NOTIFY rewardFilterChanged)
    Q_PROPERTY(kivora::LibraryVideoGridModel *freeGrid READ freeGrid CONSTANT)
    Q_PROPERTY(kivora::LibraryVideoGridModel *rewardGrid READ rewardGrid CONSTANT)
    /// The videos the history may open, as UUID texts: the playable own videos, then the free ones.
    Q_PROPERTY(QStringList historyVideoIDs READ historyVideoIDs NOTIFY changed)
    Q_PROPERTY(QString profileID READ profileID NOTIFY changed)

public:
    /// Over the program's video library.
    explicit ChildVideoLibraryState(QObject *parent = nullptr);
    explicit ChildVideoLibraryState(MacVideoLibrary &owner, QObject *parent = nullptr);
    ~ChildVideoLibraryState() override;

    TrainingViewState *viewState() const { return m_viewState; }
    void setViewState(TrainingViewState *state);

    bool libraryOpen() const { return m_values.libraryOpen; }
    QString overviewError() const { return m_values.overviewError; }
    bool reportLoaded() const { return m_values.reportLoaded; }
    bool freeUsageKnown() const { return m_values.freeUsageKnown; }
    int freeWatchedSeconds() const { return int(m_values.freeWatchedSeconds); }
    int freeRemainingSeconds() const { return int(m_values.freeRemainingSeconds); }
    QString freeStatusMessage() const { return m_values.freeStatusMessage; }
    bool canWatchFree() const { return m_values.canWatchFree; }
    int watchableSeconds() const { return int(m_values.watchableSeconds); }
    QString blockingReason() const { return m_values.blockingReason; }
    bool canWatchRewards() const { return m_values.canWatchRewards; }
    bool historyCanWatchRewards() const { return m_values.historyCanWatchRewards; }
    bool hasOwnVideos() const { return m_values.hasOwnVideos; }
    bool hasFreeVideos() const { return m_values.hasFreeVideos; }
    QStringList freeTagNames() const { return m_values.freeTagNames; }
    QVariantList rewardTags() const { return m_values.rewardTags; }
    QStringList historyVideoIDs() const { return m_values.historyVideoIDs; }
    QString profileID() const { return m_values.profileID; }
    QVariantMap freeFilter() const;
    void setFreeFilter(const QVariantMap &filter);
    QVariantMap rewardFilter() const;
    void setRewardFilter(const QVariantMap &filter);
    LibraryVideoGridModel *freeGrid() const { return m_freeGrid; }
    LibraryVideoGridModel *rewardGrid() const { return m_rewardGrid; }

    /// The selection of a card: the library video of `videoID`.
    Q_INVOKABLE QVariant librarySelection(const QString &videoID) const;
    /// The retry button: reloads the learning window's reward data.
    Q_INVOKABLE void refreshRewards();
    /// Derives everything again (the models call it on each change they tell of).
    void refresh();

signals:
    void viewStateChanged();
    void changed();
    void freeFilterChanged();
    void rewardFilterChanged();

private:
    struct Values {
        bool libraryOpen = false;
        QString overviewError;
        bool reportLoaded = false;
        bool freeUsageKnown = false;
        qint64 freeWatchedSeconds = 0;
        qint64 freeRemainingSeconds = 0;
        QString freeStatusMessage;
        bool canWatchFree = false;
        qint64 watchableSeconds = 0;
        QString blockingReason;
        bool canWatchRewards = false;
        bool historyCanWatchRewards = false;
        bool hasOwnVideos = false;
        bool hasFreeVideos = false;
        QStringList freeTagNames;
        QVariantList rewardTags;
        QStringList historyVideoIDs;
        QString profileID;
        bool operator==(const Values &) const = default;
    };

    void followLibrary();
    /// Follows the owner's library and cache as they are now.
    void adoptLibrary();
    void followModels();
    void deriveFreeTime(Values &values) const;
    void deriveRewardTime(Values &values) const;
    QList<LibraryVideo> freeVideos() const;
    QStringList sortedFreeTagNames(const QList<LibraryVideo> &free) const;
    /// The fall-back of a free filter on a tag name that left the free videos.
    void keepFreeFilterValid(const QStringList &names);
    void fillGrids(const QList<LibraryVideo> &free);

    MacVideoLibrary &m_owner;
    QPointer<TrainingViewState> m_viewState;
    FollowedLibrary m_followed;
    std::shared_ptr<VideoLibrary> m_library;
    QList<QMetaObject::Connection> m_modelConnections;
    Values m_values;
    VideoTagFilter<QString> m_freeFilter = VideoTagFilter<QString>::all();
    VideoTagFilter<QUuid> m_rewardFilter = VideoTagFilter<QUuid>::all();
    LibraryVideoGridModel *m_freeGrid;
    LibraryVideoGridModel *m_rewardGrid;
};

} // namespace kivora
