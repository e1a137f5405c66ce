#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VideoTagFilter.h"
#include "Kivora/ParentVideoLibrary/ManagedVideoSection.h"
#include "Kivora/ParentVideoLibrary/VideoEditorRoute.h"
#include "Kivora/ParentVideoLibrary/VideoReviewSheetModel.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

namespace kivora {

class VideoLibrary;
class MacVideoLibrary;
class CacheSpaceSummary;
class LibraryVideoEditor;
class ParentVideoProgress;
class VideoCacheManagement;
class UserDefaults;

/// The state of the parents' video library screen while it is shown: the section, tag
/// filter and search, the running import of local files with its message, and the video
/// waiting for the delete confirmation. It reads the program's library owner and redraws
/// when the catalogue changes. Every visit makes a fresh one. Deleting the video a child
/// watches closes the reward player's tabs, when the page handed the player in. GUI thread.
class VideoLibraryScreen : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// Whether a library is open; without one the screen is only the unavailable notice.
    Q_PROPERTY(bool available READ available NOTIFY libraryChanged)
    /// Why the library is not open (empty when nothing is known).
    Q_PROPERTY(QString unavailableReason READ unavailableReason NOTIFY libraryChanged)
    /// The reward player whose tabs close when the video it shows is deleted.
    Q_PROPERTY(kivora::RewardPlayer *rewardPlayer READ rewardPlayer WRITE setRewardPlayer NOTIFY rewardPlayerChanged)
    Q_PROPERTY(QStringList sectionTitles READ sectionTitles CONSTANT)
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY sectionChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    /// The tag picker's options: "全部视频", the library's tags in order, "无标签".
    Q_PROPERTY(QStringList filterTitles READ filterTitles NOTIFY rowsChanged)
    Q_PROPERTY(int filterIndex READ filterIndex WRITE setFilterIndex NOTIFY filterChanged)
    Q_PROPERTY(bool hasTags READ hasTags NOTIFY rowsChanged)
    /// The shown videos, in catalogue order: {id, name, kindWord, tagLine, clock, cover,
    /// reviewLabel, needsDecision, editable}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool sectionEmpty READ sectionEmpty NOTIFY rowsChanged)
    Q_PROPERTY(bool importRunning READ importRunning NOTIFY importChanged)
    Q_PROPERTY(QString importMessage READ importMessage WRITE setImportMessage NOTIFY importChanged)
    /// Where the folders the library's openings kept aside are and what the parent can do,
    /// after this opening's reason when it kept one (KeptAsideNotice), then what openings of
    /// the cache set aside (CacheSetAsideNotice); empty once dismissed.
    Q_PROPERTY(QString keptAsideNotice READ keptAsideNotice NOTIFY keptAsideNoticeChanged)
    Q_PROPERTY(QString removingName READ removingName NOTIFY removingChanged)
    Q_PROPERTY(bool removing READ removing NOTIFY removingChanged)
    /// "无法打开视频缓存：…" when the video cache could not be opened; else empty.
    Q_PROPERTY(QString cacheLine READ cacheLine NOTIFY rowsChanged)
    /// The storage card over the open cache; null without one.
    Q_PROPERTY(kivora::CacheSpaceSummary *storage READ storage NOTIFY libraryChanged)
    /// The sheet on screen: its route's id and kind ("edit", "review", "progress", "add",
    /// "tags", "cache"), both empty for none.
    Q_PROPERTY(QString editorID READ editorID NOTIFY editorChanged)
    Q_PROPERTY(QString editorKind READ editorKind NOTIFY editorChanged)

public:
    /// A screen over the program's library owner.
    explicit VideoLibraryScreen(QObject *parent = nullptr);
    /// A screen over `owner` (tests), with the program's settings or `settings`.
    explicit VideoLibraryScreen(MacVideoLibrary &owner, QObject *parent = nullptr);
    VideoLibraryScreen(MacVideoLibrary &owner, UserDefaults &settings, QObject *parent = nullptr);
    ~VideoLibraryScreen() override;

    void classBegin() override {}
    /// Installs the covers' image provider in the screen's engine.
    void componentComplete() override;

    RewardPlayer *rewardPlayer() const { return m_rewardPlayer; }
    void setRewardPlayer(RewardPlayer *player);
    bool available() const { return m_library != nullptr; }
    QString unavailableReason() const;
    QStringList sectionTitles() const;
    int section() const { return int(m_section); }
    void setSection(int section);
    QString explanation() const { return sectionExplanation(m_section); }
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    QStringList filterTitles() const;
    int filterIndex() const;
    void setFilterIndex(int index);
    bool hasTags() const;
    QVariantList rows() const;
    bool sectionEmpty() const { return sectionVideos().isEmpty(); }
    bool importRunning() const { return !m_files.isEmpty(); }
    QString importMessage() const { return m_importMessage; }
    void setImportMessage(const QString &message);
    QString keptAsideNotice() const { return m_keptAsideNotice; }
    bool removing() const { return m_removing.has_value(); }
    QString removingName() const { return m_removing ? m_removing->name : QString(); }
    QString cacheLine() const;
    CacheSpaceSummary *storage() const { return m_storage; }
    const std::optional<VideoEditorRoute> &editor() const { return m_editor; }
    QString editorID() const { return m_editor ? m_editor->id() : QString(); }
    QString editorKind() const { return m_editor ? m_editor->kindName() : QString(); }

    /// The videos of the current section, in catalogue order.
    QList<LibraryVideo> sectionVideos() const;
    /// The section's videos that pass the tag filter and the search.
    QList<LibraryVideo> shownVideos() const;
    const VideoTagFilter<QUuid> &filter() const { return m_filter; }
    /// The review label of a row: "已拒绝", "正在检查", "检查失败，待审核", "待审核", "已通过" or none.
    std::optional<QString> reviewLabel(const LibraryVideo &video) const;

    /// Tries to open the library again (the unavailable notice's "重试").
    Q_INVOKABLE void retryOpening();
    /// Empties the search and shows every tag ("显示全部视频"); the section stays.
    Q_INVOKABLE void showAll();
    /// Starts importing the chosen files into the current section with the filter's tag;
    /// nothing while an import runs or for an empty list.
    Q_INVOKABLE void importFiles(const QList<QUrl> &files);
    /// Shows the file chooser's failure in the message.
    Q_INVOKABLE void reportChooserFailure(const QString &description) { setImportMessage(description); }
    /// The parent closed the kept-aside notice: it stays closed across starts until
    /// another folder is kept aside or the cache sets another item aside.
    Q_INVOKABLE void dismissKeptAsideNotice();
    /// Cancels the running import: the file being sealed leaves nothing behind.
    Q_INVOKABLE void cancelImport();
    /// The video `id` waits for the delete confirmation.
    Q_INVOKABLE void askRemoval(const QString &id);
    /// The confirmation closed: with `confirmed` the waiting video is deleted.
    Q_INVOKABLE void closeRemoval(bool confirmed);
    /// The review sheet's state for the video `id` (owned by this screen; the sheet deletes
    /// it when it closes), with its preview loading; null when the video is gone.
    Q_INVOKABLE kivora::VideoReviewSheetModel *openReview(const QString &id);

    /// Opens the sheet of the route `kind` ("edit", "review" or "progress" with the video
    /// `videoID`; "add", "tags" or "cache" without); a route with the sheet's own id keeps it.
    Q_INVOKABLE void openRoute(const QString &kind, const QString &videoID = QString());
    /// The sheet closed.
    Q_INVOKABLE void closeRoute();
    /// The state of the sheet of the current "edit" or "add" route (owned by this screen; the
    /// sheet deletes it when it closes); null for another route.
    Q_INVOKABLE kivora::LibraryVideoEditor *makeEditor();
    /// The same for the "progress" route.
    Q_INVOKABLE kivora::ParentVideoProgress *makeProgress();
    /// The same for the "cache" route; null while no cache is open.
    Q_INVOKABLE kivora::VideoCacheManagement *makeCacheManagement();
    /// The video of the current route, as its id text; empty for none.
    Q_INVOKABLE QString routeVideoID() const;

signals:
    void rewardPlayerChanged();
    void libraryChanged();
    void sectionChanged();
    void searchChanged();
    void filterChanged();
    void rowsChanged();
    void importChanged();
    void keptAsideNoticeChanged();
    void removingChanged();
    void editorChanged();
    /// An import ended (its message is set).
    void importFinished();

private:
    void adoptLibrary();
    void adoptStorage();
    void tellOpeningNotices();
    void setKeptAsideNotice(const QString &notice);
    QVariantList makeRows() const;
    /// Everything the rows show may have changed.
    void refreshRows();
    void catalogueChanged();
    std::optional<LibraryVideo> video(const QUuid &id) const;
    bool inFreeSection(const LibraryVideo &video) const;
    bool inReviewSection(const LibraryVideo &video) const;
    void deleteVideo(const LibraryVideo &video);
    QCoro::Task<void> runImport(QList<QUrl> files, QSet<QUuid> tags, bool free, CancellationToken cancel);

    MacVideoLibrary &m_owner;
    UserDefaults &m_settings;
    QPointer<RewardPlayer> m_rewardPlayer;
    std::shared_ptr<VideoLibrary> m_library;
    ManagedVideoSection m_section = ManagedVideoSection::reward;
    VideoTagFilter<QUuid> m_filter;
    QString m_search;
    QList<QUrl> m_files;
    QString m_importMessage;
    QString m_keptAsideNotice;
    std::optional<CancellationToken> m_importCancel;
    std::optional<LibraryVideo> m_removing;
    bool m_sectionWasEmpty = true;
    std::optional<VideoEditorRoute> m_editor;
    /// The rows as last made; none after a change.
    mutable std::optional<QVariantList> m_rows;
    CacheSpaceSummary *m_storage = nullptr;
    /// The cache `m_storage` reads.
    const void *m_storageStore = nullptr;
};

} // namespace kivora
