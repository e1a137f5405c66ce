/*
 * Holds the form state for adding a web video or editing a stored one, and writes it to the
 * library. A vault video is saved straight from its stored record. A web address first goes
 * through checkAddress(), which opens a preview player, and saving waits until that player is
 * ready. save() may then take a cover snapshot, after which saveAfterSnapshot() builds the record
 * and finishSave() stores it. Resolving and snapshots finish later, so their results are checked
 * against the current address, preview and presentation before use.
 */
#include "Kivora/ParentVideoLibrary/LibraryVideoEditor.h"

#include "Kivora/LibraryMedia/CoverImage.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/DouyinVideo.h"
#include "KivoraCore/Video/LibraryWebPage.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"
#include "KivoraCore/Video/VideoClock.h"
#include "Kivora/ParentVideoLibrary/VideoDurationText.h"
#include "Kivora/ParentVideoLibrary/WebViewSnapshot.h"

#include <QImage>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace kivora {

namespace {

/// Snapshot covers are this many pixels wide.
constexpr int snapshotWidth = 480;
/// A chosen cover picture's longest side.
constexpr int coverPictureSide = 640;

/// A page address as the address field shows it.
QString addressText(const QUrl &address)
{
    return address.toString(QUrl::FullyEncoded);
}

// Rounds to plain digits for the seconds field, 65.4 becoming "65"; saveAfterSnapshot() parses
// that field again.
QString wholeSeconds(double seconds)
{
    return QString::asprintf("%.0f", seconds);
}

} // namespace

// Tags and the free flag come from the arguments even when `video` is given. Saving writes them
// over the stored ones, so a caller that edits has to pass the video's current values.
LibraryVideoEditor::LibraryVideoEditor(MacVideoLibrary &owner, std::shared_ptr<VideoLibrary> library,
                                       std::optional<LibraryVideo> video, QSet<QUuid> presetTags, bool presetFree,
                                       QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    , m_library(std::move(library))
    , m_video(std::move(video))
    , m_tagIDs(std::move(presetTags))
    , m_free(presetFree)
{
    if (m_video) {
        m_name = m_video->name;
        if (const auto *page = std::get_if<LibraryWebPage>(&m_video->source))
            m_address = addressText(page->url);
        if (m_video->duration)
            m_seconds = wholeSeconds(*m_video->duration);
    }
    connect(m_library.get(), &VideoLibrary::indexChanged, this, &LibraryVideoEditor::changed);
}

LibraryVideoEditor::~LibraryVideoEditor()
{
    // Stops and disconnects the preview while the editor's members still exist.
    disappear();
}

bool LibraryVideoEditor::isVaultVideo() const
{
    return m_video && m_video->vaultMedia();
}

// False while adding, as isVaultVideo() is too. A new video follows the web path because the code
// branches on isVaultVideo().
bool LibraryVideoEditor::isWebVideo() const
{
    return m_video && !m_video->vaultMedia();
}

QString LibraryVideoEditor::title() const
{
    return m_video ? QStringLiteral("编辑视频") : QStringLiteral("添加视频网址");
}

bool LibraryVideoEditor::showsAddress() const
{
    return !isVaultVideo();
}

QString LibraryVideoEditor::durationClock() const
{
    return isVaultVideo() && m_video->duration ? formatVideoClock(*m_video->duration) : QString();
}

void LibraryVideoEditor::setName(const QString &name)
{
    // An unchanged value emits nothing, which keeps a field bound both ways from looping.
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
}

void LibraryVideoEditor::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    // The preview belongs to the address it was opened with. Dropping it makes canSave() false
    // until the new address is checked, unless the text is the stored video's own address again.
    dropPreview();
    emit changed();
}

void LibraryVideoEditor::setFree(bool free)
{
    if (free == m_free)
        return;
    m_free = free;
    emit changed();
}

void LibraryVideoEditor::setSeconds(const QString &seconds)
{
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    emit changed();
}

QVariantList LibraryVideoEditor::tags() const
{
    QVariantList tags;
    for (const LibraryTag &tag : m_library->tags()) {
        tags << QVariantMap{{QStringLiteral("id"), uuidText(tag.id)},
                            {QStringLiteral("name"), tag.name},
                            {QStringLiteral("chosen"), m_tagIDs.contains(tag.id)}};
    }
    return tags;
}

QString LibraryVideoEditor::tagLabel() const
{
    // Walks the library's tags, not the chosen ids, so names come in the library's order and an id
    // it no longer has is left out.
    QStringList names;
    for (const LibraryTag &tag : m_library->tags()) {
        if (m_tagIDs.contains(tag.id))
            names << tag.name;
    }
    return names.isEmpty() ? QStringLiteral("选择标签") : names.join(QStringLiteral(" · "));
}

void LibraryVideoEditor::setTagChosen(const QString &id, bool chosen)
{
    const QUuid tag = QUuid::fromString(id);
    // Text that is no UUID parses to a null id and is ignored, as is a choice that changes
    // nothing.
    if (tag.isNull() || m_tagIDs.contains(tag) == chosen)
        return;
    if (chosen)
        m_tagIDs.insert(tag);
    else
        m_tagIDs.remove(tag);
    emit changed();
}

QString LibraryVideoEditor::coverSource() const
{
    // A newly chosen cover goes before the stored one; it has no address of its own yet, so its
    // bytes travel inside the URL. If they do not decode, the stored cover shows.
    if (m_cover && !QImage::fromData(*m_cover).isNull())
        return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(m_cover->toBase64());
    if (m_video && m_video->coverID)
        return LibraryCoverProvider::address(*m_video->coverID);
    return {};
}

QString LibraryVideoEditor::previewStatus() const
{
    if (!m_preview)
        return {};
    // A notice from the player outranks readiness, so a problem is shown even on a ready page.
    if (!m_preview->notice().isEmpty())
        return m_preview->notice();
    if (!m_preview->ready())
        return {};
    return m_preview->progress() ? QStringLiteral("可以保存进度并继续播放。")
                                 : QStringLiteral("当前网页尚未提供可续播的进度。");
}

bool LibraryVideoEditor::canSave() const
{
    // A name of blanks alone counts as empty.
    if (m_saving || m_resolving || m_name.trimmed().isEmpty())
        return false;
    if (isVaultVideo())
        return true;
    // Once a preview is open it alone decides, even when the address equals the stored one.
    if (m_preview)
        return m_preview->ready();
    // An unchanged address of a stored web video counts as checked.
    const auto *page = m_video ? std::get_if<LibraryWebPage>(&m_video->source) : nullptr;
    return page && m_address == addressText(page->url);
}

void LibraryVideoEditor::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit changed();
}

void LibraryVideoEditor::setPreview(VideoWebPlayer *player)
{
    if (m_preview) {
        VideoWebPlayer *old = m_preview;
        // Disconnected before stop(), so signals from stopping no longer reach this editor.
        // deleteLater() is needed because this may run inside a slot called by that same player.
        disconnect(old, nullptr, this, nullptr);
        old->stop();
        old->deleteLater();
    }
    m_preview = player;
    if (player) {
        connect(player, &VideoWebPlayer::titleChanged, this, &LibraryVideoEditor::previewTitleChanged);
        connect(player, &VideoWebPlayer::durationChanged, this, &LibraryVideoEditor::previewDurationChanged);
        // The braced list compiles only while these three signals share one signature.
        for (auto signal : {&VideoWebPlayer::readyChanged, &VideoWebPlayer::noticeChanged, &VideoWebPlayer::progressChanged})
            connect(player, signal, this, &LibraryVideoEditor::changed);
    }
    emit previewChanged();
    emit changed();
}

void LibraryVideoEditor::dropPreview()
{
    if (m_preview)
        setPreview(nullptr);
}

void LibraryVideoEditor::openPreview(const LibraryWebPage &page)
{
    VideoWebPlayer::Options options;
    options.preview = true;
    setPreview(new VideoWebPlayer(page, options, this));
}

void LibraryVideoEditor::previewTitleChanged()
{
    // Fills an empty name only, so a title arriving late cannot replace what the parent typed.
    if (m_preview && m_name.isEmpty())
        setName(m_preview->title());
}

void LibraryVideoEditor::previewDurationChanged()
{
    // The same holds for the seconds: a duration from the page fills an empty field only.
    if (m_preview && m_seconds.isEmpty() && m_preview->duration())
        setSeconds(wholeSeconds(*m_preview->duration()));
}

void LibraryVideoEditor::previewAddress()
{
    checkAddress();
}

// Started by previewAddress and not awaited; the sheet may go while a share link resolves.
QCoro::Task<void> LibraryVideoEditor::checkAddress()
{
    // One check at a time. The flag also blocks canSave(), so every path out of here that still
    // has an editor must clear it.
    if (m_resolving)
        co_return;
    m_resolving = true;
    dropPreview();
    emit changed();
    // The field can be edited while the link resolves; this copy tells later whether the answer
    // still fits.
    const QString checked = m_address;
    std::optional<QUrl> shareLink;
    try {
        shareLink = DouyinVideo::shareLink(checked);
    } catch (const std::exception &) {
        // Not a share text: the text is the address itself.
    }
    if (!shareLink) {
        // Strict parsing refuses malformed text instead of repairing it, and the parent is asked
        // for the address again.
        const QUrl address(checked, QUrl::StrictMode);
        if (checked.isEmpty() || !address.isValid()) {
            setError(QStringLiteral("请填写视频的 HTTPS 地址。"));
        } else {
            try {
                openPreview(LibraryWebPage::make(address));
                setError(QString());
            } catch (const std::exception &failure) {
                setError(QString::fromUtf8(failure.what()));
            }
        }
        m_resolving = false;
        emit changed();
        co_return;
    }
    // The coroutine can outlive the editor, so after the wait no member may be touched before
    // `self` is tested.
    const QPointer<LibraryVideoEditor> self(this);
    // A share of its own keeps the network manager alive for the pending request, even when the
    // editor is destroyed meanwhile.
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    std::optional<DouyinVideo> work;
    QString failure;
    try {
        QCoro::Task<DouyinVideo> resolving = DouyinVideo::resolve(*shareLink, *network);
        work = co_await resolving;
    } catch (const std::exception &error) {
        // Only noted here: setError() touches the editor, which may be gone until the test below
        // has passed.
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!work) {
        setError(failure);
    } else if (m_presented && m_address == checked) {
        // Reached only if the sheet is still shown and the address is the one checked; otherwise
        // the answer is dropped without an error.
        if (m_name.isEmpty())
            setName(work->title);
        try {
            openPreview(LibraryWebPage::make(work->playerURL()));
            setError(QString());
        } catch (const std::exception &error) {
            setError(QString::fromUtf8(error.what()));
        }
    }
    m_resolving = false;
    emit changed();
}

void LibraryVideoEditor::save()
{
    if (!canSave())
        return;
    // Set before any step that may wait for a snapshot, so a second save() is turned away by
    // canSave().
    m_saving = true;
    emit changed();
    if (isVaultVideo()) {
        // Starts from a copy of the stored record, so its source, duration and resumable flag stay
        // as they are; finishSave() changes the name and tags.
        finishSave(*m_video, m_cover);
        return;
    }
    if (!m_preview || !m_preview->ready()) {
        // The stored page of an unchanged address, as it is.
        saveAfterSnapshot(std::nullopt, nullptr, false);
        return;
    }
    // A snapshot is worth taking only when the parent picked no cover and the stored video has
    // none.
    const bool needsCover = !m_cover && !(m_video && m_video->coverID);
    if (!needsCover) {
        saveAfterSnapshot(std::nullopt, m_preview, true);
        return;
    }
    // The snapshot's callback may run after the editor or the player has been destroyed; these
    // pointers turn null then.
    const QPointer<LibraryVideoEditor> self(this);
    const QPointer<VideoWebPlayer> player = m_preview;
    takeWebViewSnapshot(player->view(), snapshotWidth, [self, player](std::optional<QImage> image) {
        if (!self)
            return;
        std::optional<QByteArray> jpeg;
        // A picture that fails costs only the cover.
        try {
            if (image)
                jpeg = jpegData(*image);
        } catch (const std::exception &) {
        }
        self->saveAfterSnapshot(std::move(jpeg), player, true);
    });
}

// `fromPreview`: the save started with the ready preview `snapshotPlayer` (null once that
// player is gone); otherwise the stored page is kept.
void LibraryVideoEditor::saveAfterSnapshot(std::optional<QByteArray> snapshot, QPointer<VideoWebPlayer> snapshotPlayer,
                                           bool fromPreview)
{
    std::optional<LibraryWebPage> page;
    if (fromPreview) {
        // The parent may have changed the address or closed the sheet meanwhile.
        if (!m_presented || !snapshotPlayer || m_preview != snapshotPlayer || !snapshotPlayer->ready()) {
            // Gives up quietly. The flag has to fall here, or canSave() would refuse every later
            // attempt.
            m_saving = false;
            emit changed();
            return;
        }
        try {
            // Built from the address and frames the player reports now, not from the text in the
            // address field.
            page = LibraryWebPage::make(snapshotPlayer->pageAddress(), snapshotPlayer->frames());
        } catch (const std::exception &failure) {
            failSave(QString::fromUtf8(failure.what()));
            return;
        }
    } else {
        // canSave() lets a save without a preview through only for a stored video that holds a
        // LibraryWebPage, so neither the dereference nor std::get can fail.
        page = std::get<LibraryWebPage>(m_video->source);
    }
    std::optional<double> duration;
    try {
        duration = parseVideoSeconds(m_seconds);
    } catch (const std::exception &failure) {
        failSave(QString::fromUtf8(failure.what()));
        return;
    }
    // With a preview, the progress it offers at this moment decides. Without one the stored flag
    // is kept.
    const bool resumable = m_preview ? m_preview->progress().has_value() : (m_video && m_video->resumable);
    // An edited video keeps its id; a new one gets a fresh id.
    LibraryVideo record = LibraryVideo::make(m_video ? m_video->id : QUuid::createUuid(), m_name, m_tagIDs, *page,
                                             duration, resumable);
    // Without a snapshot the picked cover is passed on, which may be none.
    finishSave(std::move(record), snapshot ? snapshot : m_cover);
}

void LibraryVideoEditor::finishSave(LibraryVideo record, const std::optional<QByteArray> &coverToStore)
{
    // Repeated for both paths: a vault record arrives here with its old name and tags.
    record.name = m_name;
    record.tagIDs = m_tagIDs;
    if (m_video) {
        const QList<LibraryVideo> videos = m_library->videos();
        // The video may have been deleted while the sheet was open. This is looked up before
        // updateVideo(), so the parent gets a message and nothing is written.
        if (std::none_of(videos.begin(), videos.end(), [&](const LibraryVideo &video) { return video.id == m_video->id; })) {
            failSave(QStringLiteral("这部视频已被删除。"));
            return;
        }
    }
    try {
        m_library->updateVideo(record, m_free, coverToStore);
    } catch (const std::exception &failure) {
        failSave(QString::fromUtf8(failure.what()));
        return;
    }
    // Reached only after the library accepted the record. Members are still used after
    // `dismissed`, so its receiver must not delete the editor on the spot; deleteLater() is fine.
    m_owner.reload();
    emit dismissed();
    m_saving = false;
    emit changed();
}

void LibraryVideoEditor::failSave(const QString &message)
{
    // Set directly, not through setError(), which returns early on a repeated message and would
    // leave the end of saving unannounced. This way error and flag change under one signal.
    m_error = message;
    m_saving = false;
    emit changed();
}

void LibraryVideoEditor::importCover(const QUrl &file)
{
    try {
        const std::optional<QImage> picture = thumbnailImage(file.toLocalFile(), coverPictureSide);
        // Caught just below, so an unusable file and a failed conversion are reported the same
        // way. In both cases an earlier chosen cover stays.
        if (!picture)
            throw PairingFailure(QStringLiteral("此文件无法用作封面。"));
        m_cover = jpegData(*picture);
        emit changed();
    } catch (const std::exception &failure) {
        setError(QString::fromUtf8(failure.what()));
    }
}

void LibraryVideoEditor::reportChooserFailure(const QString &description)
{
    setError(description);
}

void LibraryVideoEditor::dismiss()
{
    emit dismissed();
}

void LibraryVideoEditor::disappear()
{
    // Cleared first: a link still resolving or a snapshot still pending finds the sheet gone and
    // drops its result.
    m_presented = false;
    dropPreview();
}

} // namespace kivora
