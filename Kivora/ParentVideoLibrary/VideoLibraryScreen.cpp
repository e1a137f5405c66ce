/*
 * Drives the parents' video page from the library its owner holds. adoptLibrary takes that library
 * over and rewires the signals; changes of the owner, the catalogue or the cache end in
 * refreshRows, which drops the stored rows before views ask again. Rows come from narrowing the
 * catalogue by section, then by tag and name. openRoute records which sheet is up, and the make
 * methods build a sheet's state from that record. An import is a coroutine that seals each file on
 * the thread pool and adds it to the catalogue between waits.
 */
#include "Kivora/ParentVideoLibrary/VideoLibraryScreen.h"

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"
#include "Kivora/ParentVideoLibrary/CacheSpaceSummary.h"
#include "KivoraCore/VideoCache/CacheSetAsideNotice.h"
#include "Kivora/ParentVideoLibrary/KeptAsideNotice.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"
#include "Kivora/ParentVideoLibrary/LibraryVideoEditor.h"
#include "Kivora/ParentVideoLibrary/ParentVideoProgress.h"
#include "Kivora/ParentVideoLibrary/VideoCacheManagement.h"
#include "KivoraCore/Video/VideoClock.h"
#include "Kivora/ParentVideoLibrary/VideoFileSealing.h"
#include "Kivora/ParentVideoLibrary/VideoNameSearch.h"
#include "Kivora/ParentVideoLibrary/VideoReviewSheetModel.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QtConcurrent>

#include <algorithm>
#include <utility>
#include <variant>

namespace kivora {

namespace {

const QString cancelledImport = QStringLiteral("操作已取消。");

// Turns an import error into the sentence shown beside the file's name. A cancellation gets one
// fixed sentence whatever its what() holds; other errors are read as UTF-8.
QString failureText(const std::exception &error)
{
    if (dynamic_cast<const OperationCancelled *>(&error))
        return cancelledImport;
    return QString::fromUtf8(error.what());
}

} // namespace

VideoLibraryScreen::VideoLibraryScreen(QObject *parent)
    : VideoLibraryScreen(MacVideoLibrary::shared(), parent)
{
}

VideoLibraryScreen::VideoLibraryScreen(MacVideoLibrary &owner, QObject *parent)
    : VideoLibraryScreen(owner, UserDefaults::standard(), parent)
{
}

VideoLibraryScreen::VideoLibraryScreen(MacVideoLibrary &owner, UserDefaults &settings, QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    , m_settings(settings)
{
    // Only a VideoLibraryOwner is listened to. With an owner of another kind, a changed library is
    // noticed only through retryOpening.
    if (auto *libraryOwner = dynamic_cast<VideoLibraryOwner *>(&owner))
        connect(libraryOwner, &VideoLibraryOwner::stateChanged, this, &VideoLibraryScreen::adoptLibrary);
    adoptLibrary();
}

VideoLibraryScreen::~VideoLibraryScreen()
{
    // The import's coroutine can outlive the screen, so it is told to stop; the screen does not
    // wait for it.
    cancelImport();
}

void VideoLibraryScreen::componentComplete()
{
    // QML ties an object to its engine only after the constructor has run, so the install has to
    // wait for this call.
    LibraryCoverProvider::installIn(qmlEngine(this));
}

void VideoLibraryScreen::adoptLibrary()
{
    std::shared_ptr<VideoLibrary> library = m_owner.library();
    // The library can stay the same object while the cache beside it is opened or replaced, so the
    // storage is still compared and the rows are made anew.
    if (library == m_library) {
        adoptStorage();
        refreshRows();
        return;
    }
    // The old library is disconnected while m_library still holds it; after the move below it may
    // be gone.
    if (m_library)
        disconnect(m_library.get(), nullptr, this, nullptr);
    // A screen that loses its library loses its running import with it.
    if (!library)
        cancelImport();
    m_library = std::move(library);
    if (m_library)
        connect(m_library.get(), &VideoLibrary::indexChanged, this, &VideoLibraryScreen::catalogueChanged);
    // Without a library no sheet is up.
    if (!m_library && m_editor) {
        m_editor.reset();
        emit editorChanged();
    }
    adoptStorage();
    // adoptStorage tells the notices only when another cache arrives. A new library with no cache,
    // or with the same one, needs this call.
    tellOpeningNotices();
    // Set before catalogueChanged, so that a new library whose section starts out empty is not
    // taken for a section that has just run empty, which would clear the search.
    m_sectionWasEmpty = sectionEmpty();
    emit libraryChanged();
    catalogueChanged();
}

// Keeps m_storage matched to the open cache. Without a library the cache counts as absent, so the
// summary goes as well.
void VideoLibraryScreen::adoptStorage()
{
    auto *store = m_library ? dynamic_cast<VideoCacheStore *>(m_owner.cache()) : nullptr;
    if (store == m_storageStore)
        return;
    // The member is nulled along with the deletion, so storage() gives null and not a deleted
    // object when no other cache follows.
    delete std::exchange(m_storage, nullptr);
    if (auto *previous = static_cast<const VideoCacheStore *>(m_storageStore))
        disconnect(previous, nullptr, this, nullptr);
    m_storageStore = store;
    if (store) {
        m_storage = new CacheSpaceSummary(m_library, *store, this);
        // The rows show the cache's reviews.
        for (auto signal : {&VideoCacheStore::entriesChanged, &VideoCacheStore::screeningChanged})
            connect(store, signal, this, &VideoLibraryScreen::refreshRows);
        tellOpeningNotices();
    }
    emit libraryChanged();
}

// What the openings of the library and of the cache refused or set aside is the parent's to
// know of, in the kept-aside notice, which outlives the run: an older catalogue or files
// beside a missing one, cache items that did not read.
void VideoLibraryScreen::tellOpeningNotices()
{
    QStringList notices;
    if (m_library)
        notices.append(KeptAsideNotice(m_library->folder(), m_settings).text(m_library->openingNotice()));
    notices.append(CacheSetAsideNotice(m_settings).text());
    // An empty entry would leave a blank line in the joined text. With nothing from the library
    // and one line from the cache, the notice is that line alone.
    notices.removeAll(QString());
    setKeptAsideNotice(notices.join(u'\n'));
}

void VideoLibraryScreen::setKeptAsideNotice(const QString &notice)
{
    if (notice == m_keptAsideNotice)
        return;
    m_keptAsideNotice = notice;
    emit keptAsideNoticeChanged();
}

void VideoLibraryScreen::dismissKeptAsideNotice()
{
    if (m_library)
        KeptAsideNotice(m_library->folder(), m_settings).dismiss();
    CacheSetAsideNotice(m_settings).dismiss();
    setKeptAsideNotice(QString());
}

// Repairs the filter and the search before the rows are dropped, so the new rows do not depend on
// a tag that is gone.
void VideoLibraryScreen::catalogueChanged()
{
    // A picked tag that left the library shows every video again.
    if (m_filter.kind == VideoTagFilter<QUuid>::Kind::tag && m_library) {
        const QList<LibraryTag> &tags = m_library->tags();
        if (std::none_of(tags.begin(), tags.end(), [this](const LibraryTag &tag) { return tag.id == *m_filter.id; })) {
            m_filter = VideoTagFilter<QUuid>::all();
            emit filterChanged();
        }
    }
    const bool empty = sectionEmpty();
    // Only the step from filled to empty clears the search: deleting the section's last video
    // does, while a section that was already empty keeps what the parent types. sectionEmpty()
    // looks at the section before filter and search, so a search without hits does not count.
    if (empty && !m_sectionWasEmpty)
        setSearch(QString());
    m_sectionWasEmpty = empty;
    refreshRows();
}

QString VideoLibraryScreen::unavailableReason() const
{
    if (const auto *libraryOwner = dynamic_cast<const VideoLibraryOwner *>(&m_owner))
        return libraryOwner->problem().value_or(QString());
    return {};
}

void VideoLibraryScreen::retryOpening()
{
    if (auto *libraryOwner = dynamic_cast<VideoLibraryOwner *>(&m_owner))
        libraryOwner->open();
    // If opening sent stateChanged, this has run already and the second run finds the same library
    // and only refreshes. Otherwise this call is what takes the new library over.
    adoptLibrary();
}

QStringList VideoLibraryScreen::sectionTitles() const
{
    QStringList titles;
    // A title's position is its enum value, the same number that section() and setSection()
    // exchange with the page.
    for (int index = 0; index < managedVideoSectionCount; ++index)
        titles << sectionTitle(ManagedVideoSection(index));
    return titles;
}

void VideoLibraryScreen::setSection(int section)
{
    // A running import pins the section. The range is tested before the cast, so m_section holds
    // no value outside the known sections.
    if (section < 0 || section >= managedVideoSectionCount || section == int(m_section) || importRunning())
        return;
    m_section = ManagedVideoSection(section);
    emit sectionChanged();
    // The remembered state belongs to one section, so it is taken afresh. Otherwise, moving from a
    // filled section to an empty one would look like a section running empty at the next catalogue
    // change.
    m_sectionWasEmpty = sectionEmpty();
    // A tag or search left from the old section would hide videos of the new one. showAll
    // refreshes the rows only if one of them was set, so refreshRows follows in either case.
    showAll();
    refreshRows();
}

void VideoLibraryScreen::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
    refreshRows();
}

QStringList VideoLibraryScreen::filterTitles() const
{
    QStringList titles{QStringLiteral("全部视频")};
    if (m_library) {
        for (const LibraryTag &tag : m_library->tags())
            titles << tag.name;
    }
    titles << QStringLiteral("无标签");
    return titles;
}

// The counterpart of setFilterIndex: 0 shows all, the tags start at 1, and untagged comes after
// the last tag, so its index moves as tags come and go.
int VideoLibraryScreen::filterIndex() const
{
    const qsizetype tagCount = m_library ? m_library->tags().size() : 0;
    switch (m_filter.kind) {
    case VideoTagFilter<QUuid>::Kind::all:
        return 0;
    case VideoTagFilter<QUuid>::Kind::untagged:
        return int(tagCount + 1);
    case VideoTagFilter<QUuid>::Kind::tag:
        break;
    }
    for (qsizetype index = 0; index < tagCount; ++index) {
        if (m_library->tags().at(index).id == *m_filter.id)
            return int(index + 1);
    }
    // The picked tag is not in the library, as when the library has closed; the picker then stands
    // on the first option.
    return 0;
}

void VideoLibraryScreen::setFilterIndex(int index)
{
    const qsizetype tagCount = m_library ? m_library->tags().size() : 0;
    // Starting from all makes 0, negative indexes and those past the last option fall back to it.
    // With three tags, 1 to 3 pick a tag, 4 is untagged and 5 shows everything.
    VideoTagFilter<QUuid> filter = VideoTagFilter<QUuid>::all();
    if (index == tagCount + 1)
        filter = VideoTagFilter<QUuid>::untagged();
    else if (index >= 1 && index <= tagCount)
        filter = VideoTagFilter<QUuid>::tag(m_library->tags().at(index - 1).id);
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    refreshRows();
}

bool VideoLibraryScreen::hasTags() const
{
    return m_library && !m_library->tags().isEmpty();
}

void VideoLibraryScreen::showAll()
{
    setSearch(QString());
    if (m_filter != VideoTagFilter<QUuid>::all()) {
        m_filter = VideoTagFilter<QUuid>::all();
        emit filterChanged();
        refreshRows();
    }
}

bool VideoLibraryScreen::inFreeSection(const LibraryVideo &video) const
{
    if (video.localReview)
        return true;
    const std::optional<QUuid> family = m_owner.sharedFamily();
    // The family has to be tested first: two empty optionals compare equal, so without a known
    // family every unshared video would land in this section.
    return family && video.sharedFamily == family;
}

bool VideoLibraryScreen::inReviewSection(const LibraryVideo &video) const
{
    // A video shared by another family is not this parent's to decide, whatever its reviews say.
    // While no family is known, this covers all shared videos.
    if (video.sharedFamily && video.sharedFamily != m_owner.sharedFamily())
        return false;
    if (video.localReview && video.localReview->needsParentDecision())
        return true;
    const VideoCache *cache = m_owner.cache();
    if (!cache)
        return false;
    // The local review is absent or settled here, but the cache can hold a second one for the same
    // video, and one waiting review is enough.
    const std::optional<VideoReview> review = cache->reviewForVideo(video);
    return review && review->needsParentDecision();
}

QList<LibraryVideo> VideoLibraryScreen::sectionVideos() const
{
    if (!m_library)
        return {};
    // Here the library itself picks the videos; the other two sections are picked one video at a
    // time below.
    if (m_section == ManagedVideoSection::reward)
        return m_library->uncachedVideos();
    QList<LibraryVideo> videos;
    for (const LibraryVideo &video : m_library->videos()) {
        if (m_section == ManagedVideoSection::free ? inFreeSection(video) : inReviewSection(video))
            videos << video;
    }
    return videos;
}

QList<LibraryVideo> VideoLibraryScreen::shownVideos() const
{
    const VideoNameSearch query(m_search);
    QList<LibraryVideo> shown;
    for (const LibraryVideo &video : sectionVideos()) {
        if (m_filter.matches(video.tagIDs) && query.matches(video.name))
            shown << video;
    }
    return shown;
}

// Merges the local review and the cache's review into one label. The order of the tests is the
// ranking, and the first state found in either review wins: approved locally but rejected in the
// cache gives "已拒绝".
std::optional<QString> VideoLibraryScreen::reviewLabel(const LibraryVideo &video) const
{
    using State = VideoReview::State;
    std::optional<State> local;
    if (video.localReview)
        local = video.localReview->state;
    std::optional<State> cached;
    if (const VideoCache *cache = m_owner.cache()) {
        if (const std::optional<VideoReview> review = cache->reviewForVideo(video))
            cached = review->state;
    }
    // An empty optional is unequal to every state, so a missing review matches nothing, and with
    // both missing there is no label.
    const auto either = [&](State state) { return local == state || cached == state; };
    if (either(State::rejected))
        return QStringLiteral("已拒绝");
    if (either(State::checking))
        return QStringLiteral("正在检查");
    if (either(State::failed))
        return QStringLiteral("检查失败，待审核");
    if (either(State::pending))
        return QStringLiteral("待审核");
    if (either(State::approved))
        return QStringLiteral("已通过");
    return std::nullopt;
}

QVariantList VideoLibraryScreen::rows() const
{
    // The page reads the rows in several places; they are made once per change.
    if (!m_rows)
        m_rows = makeRows();
    return *m_rows;
}

void VideoLibraryScreen::refreshRows()
{
    // Dropped before the signal: views read the rows while it is being sent.
    m_rows.reset();
    emit rowsChanged();
}

QVariantList VideoLibraryScreen::makeRows() const
{
    QVariantList rows;
    if (!m_library)
        return rows;
    for (const LibraryVideo &video : shownVideos()) {
        // The source comes first, then the tags: a vault video with tags A and B reads "本地视频 · A ·
        // B", and a web video without tags reads "网页视频 · 无标签".
        QStringList tagLine{video.vaultMedia() ? QStringLiteral("本地视频") : QStringLiteral("网页视频")};
        const QStringList names = m_library->tagNames(video);
        tagLine << (names.isEmpty() ? QStringList{QStringLiteral("无标签")} : names);
        bool needsDecision = video.localReview && video.localReview->needsParentDecision();
        // The cache is asked only when the local review has not already answered yes.
        if (!needsDecision && m_owner.cache()) {
            const std::optional<VideoReview> review = m_owner.cache()->reviewForVideo(video);
            needsDecision = review && review->needsParentDecision();
        }
        // Each row carries the same keys: an absent duration, cover or label becomes an empty
        // string. A video shared by a family is marked as not editable.
        rows << QVariantMap{
            {QStringLiteral("id"), uuidText(video.id)},
            {QStringLiteral("name"), video.name},
            {QStringLiteral("tagLine"), tagLine.join(QStringLiteral(" · "))},
            {QStringLiteral("clock"), video.duration ? formatVideoClock(*video.duration) : QString()},
            {QStringLiteral("cover"), video.coverID ? LibraryCoverProvider::address(*video.coverID) : QString()},
            {QStringLiteral("reviewLabel"), reviewLabel(video).value_or(QString())},
            {QStringLiteral("needsDecision"), needsDecision},
            {QStringLiteral("editable"), !video.sharedFamily.has_value()},
        };
    }
    return rows;
}

QString VideoLibraryScreen::cacheLine() const
{
    // An open cache wins, so the line stays empty even if a problem is still recorded.
    if (m_owner.cache())
        return {};
    const std::optional<QString> problem = m_owner.cacheProblem();
    return problem ? QStringLiteral("无法打开视频缓存：") + *problem : QString();
}

void VideoLibraryScreen::setImportMessage(const QString &message)
{
    if (message == m_importMessage)
        return;
    m_importMessage = message;
    emit importChanged();
}

std::optional<LibraryVideo> VideoLibraryScreen::video(const QUuid &id) const
{
    if (!m_library)
        return std::nullopt;
    for (const LibraryVideo &video : m_library->videos()) {
        // This is a copy, so the confirmation and the routes can keep it while the catalogue
        // changes.
        if (video.id == id)
            return video;
    }
    return std::nullopt;
}

void VideoLibraryScreen::askRemoval(const QString &id)
{
    // A confirmation already open keeps its video, so the parent's answer cannot fall on another
    // one.
    if (m_removing)
        return;
    // An id that is not in the catalogue leaves m_removing empty, and removing() stays false.
    m_removing = video(QUuid::fromString(id));
    emit removingChanged();
}

void VideoLibraryScreen::closeRemoval(bool confirmed)
{
    // Cleared before the deletion, so a repeated call finds nothing to delete; the local copy
    // carries the video on. The library is tested below because it can close while the question is
    // open.
    const std::optional<LibraryVideo> removing = std::exchange(m_removing, std::nullopt);
    emit removingChanged();
    if (confirmed && removing && m_library)
        deleteVideo(*removing);
}

VideoReviewSheetModel *VideoLibraryScreen::openReview(const QString &id)
{
    const std::optional<LibraryVideo> reviewed = video(QUuid::fromString(id));
    if (!reviewed)
        return nullptr;
    auto *sheet = new VideoReviewSheetModel(m_owner, m_library, *reviewed, [](const QString &detail) {
        MacActivityLog::shared().record(QStringLiteral("家长"), QStringLiteral("视频审核"), detail, nullptr,
                                        ActivityModule::management);
    }, this);
    // adoptStorage fills this untyped pointer only from a VideoCacheStore, so the cast gives back
    // the type it had. The cache's changes are passed straight on as the sheet's reviewsChanged.
    if (const auto *store = static_cast<const VideoCacheStore *>(m_storageStore)) {
        for (auto signal : {&VideoCacheStore::entriesChanged, &VideoCacheStore::screeningChanged})
            connect(store, signal, sheet, &VideoReviewSheetModel::reviewsChanged);
    }
    sheet->loadPreview();
    return sheet;
}

void VideoLibraryScreen::openRoute(const QString &kind, const QString &videoID)
{
    using Kind = VideoEditorRoute::Kind;
    static const QHash<QString, Kind> kinds{{QStringLiteral("edit"), Kind::edit},   {QStringLiteral("review"), Kind::review},
                                            {QStringLiteral("progress"), Kind::progress}, {QStringLiteral("add"), Kind::add},
                                            {QStringLiteral("tags"), Kind::tags},   {QStringLiteral("cache"), Kind::cache}};
    if (!m_library || !kinds.contains(kind))
        return;
    const Kind routeKind = kinds.value(kind);
    VideoEditorRoute route = VideoEditorRoute::plain(routeKind);
    if (routeKind == Kind::edit || routeKind == Kind::review || routeKind == Kind::progress) {
        const std::optional<LibraryVideo> routed = video(QUuid::fromString(videoID));
        // The video can have left the catalogue since its row was drawn. The current sheet, if
        // there is one, then stays up.
        if (!routed)
            return;
        route = VideoEditorRoute::forVideo(routeKind, *routed);
    }
    // The route on screen stays as it is, with the copy of the video it took when it was opened.
    if (m_editor && m_editor->id() == route.id())
        return;
    m_editor = route;
    emit editorChanged();
}

void VideoLibraryScreen::closeRoute()
{
    if (!m_editor)
        return;
    m_editor.reset();
    emit editorChanged();
}

QString VideoLibraryScreen::routeVideoID() const
{
    return m_editor && m_editor->video ? uuidText(m_editor->video->id) : QString();
}

LibraryVideoEditor *VideoLibraryScreen::makeEditor()
{
    if (!m_editor || !m_library)
        return nullptr;
    if (m_editor->kind == VideoEditorRoute::Kind::edit) {
        // openRoute sets an edit or progress route only together with its video, so the optional
        // is filled here and in makeProgress.
        const LibraryVideo &edited = *m_editor->video;
        return new LibraryVideoEditor(m_owner, m_library, edited, edited.tagIDs, edited.usesCache(), this);
    }
    if (m_editor->kind != VideoEditorRoute::Kind::add)
        return nullptr;
    // A new video starts with the tag the list is filtered by. The flag that an edited video takes
    // from usesCache() comes from the current section instead.
    QSet<QUuid> tags;
    if (m_filter.kind == VideoTagFilter<QUuid>::Kind::tag)
        tags.insert(*m_filter.id);
    return new LibraryVideoEditor(m_owner, m_library, std::nullopt, tags, m_section == ManagedVideoSection::free, this);
}

ParentVideoProgress *VideoLibraryScreen::makeProgress()
{
    if (!m_editor || !m_library || m_editor->kind != VideoEditorRoute::Kind::progress)
        return nullptr;
    return ParentVideoProgress::make(m_library, m_editor->video->id, this);
}

VideoCacheManagement *VideoLibraryScreen::makeCacheManagement()
{
    // A cache that is not a VideoCacheStore gives null here, the same as no cache.
    auto *store = dynamic_cast<VideoCacheStore *>(m_owner.cache());
    if (!m_editor || !m_library || m_editor->kind != VideoEditorRoute::Kind::cache || !store)
        return nullptr;
    return new VideoCacheManagement(m_library, *store, this);
}

void VideoLibraryScreen::setRewardPlayer(RewardPlayer *player)
{
    if (player == m_rewardPlayer)
        return;
    m_rewardPlayer = player;
    emit rewardPlayerChanged();
}

void VideoLibraryScreen::deleteVideo(const LibraryVideo &video)
{
    // m_rewardPlayer is a QPointer, so a player destroyed in the meantime reads as null and is
    // skipped.
    if (RewardPlayer *player = m_rewardPlayer) {
        // The tabs close before the video is removed, so the player is not left showing a video
        // without a record. They stay closed even if the removal then fails.
        if (const std::optional<LibraryVideo> watched = player->selectedLibraryVideo(); watched && watched->id == video.id)
            player->closeLibraryTabs();
    }
    try {
        m_library->removeVideo(video.id);
    } catch (const std::exception &error) {
        // The import message line also carries a deletion's error. The owner is not reloaded in
        // that case.
        setImportMessage(QString::fromUtf8(error.what()));
        return;
    }
    m_owner.reload();
}

void VideoLibraryScreen::importFiles(const QList<QUrl> &files)
{
    if (files.isEmpty() || importRunning() || !m_library)
        return;
    // importRunning() only asks whether this list is filled, so storing it locks out a second
    // import and a change of section until runImport empties it.
    m_files = files;
    QSet<QUuid> tags;
    if (m_filter.kind == VideoTagFilter<QUuid>::Kind::tag)
        tags.insert(*m_filter.id);
    // Each import gets a new token, since an earlier one may have been cancelled.
    m_importCancel = CancellationToken();
    emit importChanged();
    // Tags and section are passed as they stand now, so a filter changed during the import does
    // not affect the later files. The call returns at the first wait, and the rest runs from the
    // event loop.
    runImport(files, tags, m_section == ManagedVideoSection::free, *m_importCancel);
}

void VideoLibraryScreen::cancelImport()
{
    // This only raises the flag: importRunning() stays true until runImport has noticed it and
    // finished. Without an import the token is empty and nothing happens.
    if (m_importCancel)
        m_importCancel->cancel();
}

// Runs until every file is done or the import is cancelled; started by importFiles, not awaited.
QCoro::Task<void> VideoLibraryScreen::runImport(QList<QUrl> files, QSet<QUuid> tags, bool free,
                                                CancellationToken cancel)
{
    // The screen can be destroyed during a wait, so from here on it is reached only through this
    // pointer. The shared pointer below keeps the library alive, even if the screen moves to
    // another one.
    const QPointer<VideoLibraryScreen> screen(this);
    const std::shared_ptr<VideoLibrary> library = m_library;
    // Folder and key are copied out so that the pool thread needs nothing from the library object.
    const QString folder = library->folder();
    const QByteArray key = library->key();
    int imported = 0;
    QStringList failures;
    // A cancel ends the loop before the next file; the files already added stay in the library.
    for (qsizetype position = 0; position < files.size() && !cancel.isCancelled(); ++position) {
        const QString path = files.at(position).toLocalFile();
        const QString fileName = QFileInfo(path).fileName();
        if (screen)
            screen->setImportMessage(QStringLiteral("正在导入 %1/%2 · %3").arg(position + 1).arg(files.size()).arg(fileName));
        // Failures come back as their sentences: QFuture carries only its own exception type.
        QFuture<std::variant<SealedVideo, QString>> sealing =
            QtConcurrent::run([path, folder, key, cancel]() -> std::variant<SealedVideo, QString> {
                try {
                    return sealVideoFile(path, folder, key, cancel);
                } catch (const std::exception &error) {
                    return failureText(error);
                }
            });
        // The GUI thread is free during this wait. The code after it runs there again, so the
        // catalogue and the screen are not touched from the pool.
        const std::variant<SealedVideo, QString> outcome = co_await sealing;
        if (const QString *failure = std::get_if<QString>(&outcome)) {
            // One failed file does not stop the others; its line in the report reads "name ·
            // reason".
            failures << fileName + QStringLiteral(" · ") + *failure;
            continue;
        }
        const SealedVideo &sealed = std::get<SealedVideo>(outcome);
        try {
            // A cancel can arrive once the sealing has finished. Throwing sends it through the
            // same clean-up as a failed update.
            if (cancel.isCancelled())
                throw OperationCancelled();
            library->updateVideo(LibraryVideo::make(QUuid::createUuid(), QFileInfo(path).completeBaseName(), tags,
                                                    sealed.media, sealed.duration, true),
                                 free, sealed.cover);
            ++imported;
        } catch (const std::exception &error) {
            // The sealed file is in the vault, but its video did not get into the catalogue, so
            // the file is removed again.
            library->removeFile(sealed.media.id);
            failures << fileName + QStringLiteral(" · ") + failureText(error);
        }
    }
    if (!screen)
        co_return;
    QString report = imported > 0 ? QStringLiteral("已加密导入 %1 部视频。原文件仍在原位置，请由家长妥善保管。").arg(imported)
                                   : QString();
    report += failures.join(u'\n');
    // Emptied before any signal: setImportMessage emits importChanged, and a view that reads
    // importRunning at that moment has to see false.
    screen->m_files.clear();
    screen->m_importCancel.reset();
    screen->m_importMessage.clear();
    screen->setImportMessage(report);
    // Sent in any case, because setImportMessage stays silent for an empty report and the views
    // must still learn that the import is over.
    emit screen->importChanged();
    emit screen->importFinished();
}

} // namespace kivora
