/*
 * Opens the cache folder, lists its stored copies and finishes what an earlier run left in
 * "Pending". A pending folder that is already sealed and whole becomes an entry by being renamed,
 * since both folders carry the same id. A finished web page download that is not yet sealed waits
 * in m_leftovers; once the entries are listed, sealLeftovers takes that queue one by one through
 * the thread pool and adopts each result by the same renaming. What cannot be read goes through
 * setItemAside, so one bad item does not stop the opening. The queries at the end add up sizes and
 * match videos to copies and transfers.
 */
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/ParentAccess/RunOffThread.h"
#include "KivoraCore/VideoCache/CacheDownload.h"
#include "KivoraCore/VideoCache/CacheFolders.h"
#include "KivoraCore/VideoCache/CacheSealedFile.h"
#include "KivoraCore/VideoCache/CacheSizes.h"
#include "KivoraCore/VideoCache/CacheStoreDownload.h"
#include "KivoraCore/VideoCache/VideoCacheLog.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QRegularExpression>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <algorithm>

KIVORA_LOGGING_CATEGORY(lcVideoCache, "VideoCache")

namespace kivora {

namespace {

const QString pausedSharesName = QStringLiteral("paused-shares");
const QString pendingName = QStringLiteral("Pending");
const QString setAsideName = QStringLiteral("Set aside");
const QString recordName = QStringLiteral("record");
const QString descriptorName = QStringLiteral("descriptor");
const QString downloadName = QStringLiteral("download");
const QString damagedName = QStringLiteral("damaged");

/// Why an item could not be read, for the parent: the program's own failures say it in
/// their sentence; a box that does not open or a record that does not decode speaks the
/// cipher's and the decoder's English, so it is said here.
QString problemText(const std::exception &error)
{
    if (dynamic_cast<const KivoraError *>(&error) || dynamic_cast<const FileError *>(&error))
        return QString::fromUtf8(error.what());
    return QStringLiteral("内容已损坏，或不是用这台电脑的密钥保存的。");
}

/// The record of the folder `folder` named by `id`; none when it is missing or does not open.
std::optional<CacheRecord> readRecord(const QString &folder, const QUuid &id, const QByteArray &key)
{
    try {
        return CacheRecord::fromJson(CacheSealedFile::read(QDir(folder).filePath(recordName), key, id));
    } catch (const std::exception &) {
        // Missing, unopenable and undecodable all end as none: readEntry then lists the copy as
        // damaged, and adoptSealedFolder leaves the folder alone.
        return std::nullopt;
    }
}

/// The next run of digits or of other characters of `text` from `at`.
QStringView nameRun(QStringView text, qsizetype &at)
{
    // `at` must lie inside `text`, because the character there is read before any bound is
    // checked; the loop in compareNames sees to that. The call moves `at` past the run: "Video 10"
    // gives "Video ", then "10".
    const qsizetype start = at;
    const bool digits = text.at(at).isDigit();
    while (at < text.size() && text.at(at).isDigit() == digits)
        ++at;
    return text.mid(start, at - start);
}

/// The order file browsers list names in: letters without regard to case, runs of digits by
/// their numeric value ("Video 2" before "Video 10").
int compareNames(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView left = nameRun(a, i);
        const QStringView right = nameRun(b, j);
        int order = 0;
        if (left.at(0).isDigit() && right.at(0).isDigit()) {
            // Leading zeros go first, then the longer run is the larger number, so even very long
            // runs need no conversion that could overflow. "007" becomes "7" and sorts before "10"
            // by length; "12" and "15" are equally long and are compared as text.
            const QStringView x = left.mid(std::min(left.size() - 1, left.indexOf(QRegularExpression(QStringLiteral("[^0]")))));
            const QStringView y = right.mid(std::min(right.size() - 1, right.indexOf(QRegularExpression(QStringLiteral("[^0]")))));
            order = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : x.compare(y);
        } else {
            order = QString::localeAwareCompare(left.toString().toCaseFolded(), right.toString().toCaseFolded());
        }
        if (order != 0)
            return order;
    }
    // All runs so far were equal, so the name with text left over comes second: "Clip" against
    // "Clip2" gives 0 - 1 = -1.
    return (i < a.size()) - (j < b.size());
}

/// Whether the vault file beside `record` in `folder` has the size the record wrote down.
bool vaultFileIsWhole(const QString &folder, const CacheRecord &record)
{
    // Compares sizes alone and does not read the contents, which keeps listing many large videos
    // quick.
    return fileSize(QDir(folder).filePath(record.media.fileName())) == record.encryptedBytes;
}

} // namespace

VideoCacheStore::VideoCacheStore(QString folder, QByteArray key, VideoCacheServices services, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_key(std::move(key))
    , m_services(std::move(services))
{
    // The program's end waits for the thread pool, where a long screening would hold it up.
    if (const QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [stop = m_screeningStop] { stop.cancel(); });
    // The order matters. Pending folders are settled before the entries are listed, so that
    // adopted ones appear in the list, and the leftovers start last because they add to that list.
    loadPausedShares();
    loadSizeLimit();
    CacheFolders::makePrivateFolder(m_folder, true);
    settlePending();
    listEntries();
    startScreening();
    // The task is dropped on purpose: the coroutine carries on by itself and checks through its
    // own pointer whether the store still exists.
    if (!m_leftovers.isEmpty())
        [[maybe_unused]] QCoro::Task<void> sealing = sealLeftovers();
}

VideoCacheStore::~VideoCacheStore()
{
    m_screeningStop.cancel();
    // Cancels both the job's token and its download, if there is one; the QPointer is null before
    // a download is set and after it is destroyed.
    for (const std::shared_ptr<Job> &job : std::as_const(m_jobs)) {
        job->cancel.cancel();
        if (job->download)
            job->download->cancel();
    }
}

QString VideoCacheStore::entryFolder(const QUuid &id) const
{
    return QDir(m_folder).filePath(uuidText(id));
}

QString VideoCacheStore::pendingFolder(const QUuid &id) const
{
    return QDir(m_folder).filePath(pendingName + QLatin1Char('/') + uuidText(id));
}

void VideoCacheStore::loadPausedShares()
{
    const QString path = QDir(m_folder).filePath(pausedSharesName);
    if (!QFile::exists(path))
        return;
    try {
        const QJsonArray keys = CacheSealedFile::read(path, m_key, std::nullopt).toArray();
        // If an element throws midway, the handler clears those already inserted, so the set is
        // either complete or empty.
        for (const QJsonValue &key : keys)
            m_pausedShares.insert(SharedCacheKey::fromJson(key));
    } catch (const std::exception &error) {
        // Sealed under a replaced key or damaged: without it the cache would never open again.
        m_pausedShares.clear();
        // The constructor makes the cache folder only after this load, while setItemAside needs it
        // as the parent of "Set aside".
        CacheFolders::makePrivateFolder(m_folder, true);
        setItemAside(path, problemText(error));
    }
}

void VideoCacheStore::setItemAside(const QString &item, const QString &reason)
{
    const QDir root(m_folder);
    const QString aside = root.filePath(setAsideName);
    const QString name = QFileInfo(item).fileName();
    QString target = QDir(aside).filePath(name);
    try {
        CacheFolders::makePrivateFolder(aside, false);
        // Keeps items set aside earlier: with "size-limit" and "size-limit-2" already there, the
        // next one becomes "size-limit-3".
        for (int copy = 2; QFileInfo::exists(target); ++copy)
            target = QDir(aside).filePath(name + QLatin1Char('-') + QString::number(copy));
        if (!QDir().rename(item, target))
            throw FileError(item, QStringLiteral("set aside"), 0);
    } catch (const std::exception &error) {
        // A failed move is logged and not thrown, so the opening goes on; the service is then
        // given the item's old path, where it still lies.
        qCWarning(lcVideoCache) << "Could not set aside" << item << error.what();
        target = item;
    }
    const QString sentence = QStringLiteral("缓存中的“%1”无法读取，已移到“%2”：%3").arg(name, setAsideName, reason);
    qCWarning(lcVideoCache).noquote() << sentence;
    m_setAside.append(sentence);
    if (m_services.itemSetAside)
        m_services.itemSetAside({target, sentence});
}

void VideoCacheStore::settlePending()
{
    const QDir pending(QDir(m_folder).filePath(pendingName));
    const QStringList names = pending.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QUuid id = CacheFolders::uuidNamed(name);
        if (!id.isNull())
            settlePendingItem(pending.filePath(name), id);
    }
    // Must follow the loop: adopted and set-aside folders have moved away by now and the queue is
    // filled, so what goes is names that are no id and folders that could not be used.
    CacheFolders::clearExcept(pending.path(), m_leftovers);
    CacheFolders::makePrivateFolder(pending.path(), false);
}

void VideoCacheStore::settlePendingItem(const QString &item, const QUuid &id)
{
    const QDir dir(item);
    // Three outcomes: a download of a web page is queued, one whose descriptor cannot be read is
    // set aside, and anything else is tried as a folder that is already sealed.
    if (QFileInfo::exists(dir.filePath(downloadName))) {
        try {
            const DownloadDescriptor descriptor
                = DownloadDescriptor::fromJson(CacheSealedFile::read(dir.filePath(descriptorName), m_key, id));
            if (std::holds_alternative<LibraryWebPage>(descriptor.video.source)) {
                // Sealed on the thread pool once the cache is open, never on the GUI thread.
                m_leftovers.append(id);
                m_leftoverKeys.insert(id, *SharedCacheKey::of(descriptor.video));
                return;
            }
        } catch (const std::exception &error) {
            setItemAside(item, problemText(error));
            return;
        }
    }
    adoptSealedFolder(item, id);
}

void VideoCacheStore::adoptSealedFolder(const QString &item, const QUuid &id)
{
    const std::optional<CacheRecord> record = readRecord(item, id, m_key);
    const QString entry = entryFolder(id);
    // A folder refused here stays where it is for the caller to delete: settlePending clears it,
    // sealLeftovers removes it. An entry that already has this id wins over the pending folder.
    if (!record || !vaultFileIsWhole(item, *record) || QFileInfo::exists(entry))
        return;
    if (!QDir().rename(item, entry))
        setItemAside(item, FileError::sentence(EIO));
}

void VideoCacheStore::listEntries()
{
    const QDir root(m_folder);
    const QStringList names = root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QList<CachedVideo> entries;
    for (const QString &name : names) {
        const QUuid id = CacheFolders::uuidNamed(name);
        if (!id.isNull())
            entries.append(readEntry(id));
    }
    // The stable sort leaves names that compare as equal, such as "Clip 2" and "Clip 02", in the
    // order the folder listed them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CachedVideo &a, const CachedVideo &b) { return compareNames(a.name, b.name) < 0; });
    m_entries = std::move(entries);
}

QCoro::Task<void> VideoCacheStore::sealLeftovers()
{
    // Becomes null if the store is destroyed during the wait below. After the co_await no member
    // may be used until it has been checked.
    QPointer<VideoCacheStore> self(this);
    while (self && !m_leftovers.isEmpty()) {
        const QUuid id = m_leftovers.first();
        const QString item = pendingFolder(id);
        // The worker gets copies and not `this`, because it runs on another thread and may still
        // be busy when the store is gone.
        const QByteArray key = m_key;
        const VideoCacheServices::PreviewMaker preview = m_services.preview;
        std::exception_ptr failure;
        try {
            QFuture<void> sealing = runOffThread([id, item, key, preview] {
                const DownloadDescriptor descriptor
                    = DownloadDescriptor::fromJson(CacheSealedFile::read(QDir(item).filePath(descriptorName), key, id));
                CacheFolders::removeVaultLeftovers(item);
                // std::get fits because settlePendingItem queues web page descriptors alone; were
                // it another source, the exception would end in the set-aside branch below.
                storeDownload(id, descriptor.video, std::get<LibraryWebPage>(descriptor.video.source), item, key,
                              descriptor.duration, preview);
            });
            co_await sealing;
        } catch (...) {
            // Kept for later, so that the check for a destroyed store comes before any handling,
            // on success and failure alike.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Removed only after the sealing has ended, so isSealingLeftovers and isLeftoverOf hold
        // throughout the wait. It happens before the failure branch, or a failing item would be
        // tried forever.
        m_leftovers.removeFirst();
        m_leftoverKeys.remove(id);
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &error) {
                setItemAside(item, problemText(error));
            }
            continue;
        }
        adoptSealedFolder(item, id);
        // adoptSealedFolder returns nothing, so the entry folder's existence tells whether it
        // worked. The id check keeps a copy from being listed twice.
        if (QFileInfo::exists(entryFolder(id)) && std::none_of(m_entries.cbegin(), m_entries.cend(),
                                                                [&id](const CachedVideo &e) { return e.id == id; })) {
            QList<CachedVideo> entries = m_entries;
            entries.append(readEntry(id));
            setEntries(std::move(entries));
            startScreening();
        }
        // A leftover that could not be adopted is not kept for a later run.
        if (QFileInfo::exists(item))
            QDir(item).removeRecursively();
        // Its video's playback waited for it, and a failed one is downloaded afresh.
        emit transfersChanged();
        // The library is held weakly: if it is gone, or none was ever set, there is nothing to
        // plan for and the step is skipped.
        if (const std::shared_ptr<VideoLibrary> library = m_sharedLibrary.lock())
            syncWithLibrary(m_sharedVideos, library);
    }
}

bool VideoCacheStore::isLeftoverOf(const LibraryVideo &video) const
{
    const std::optional<SharedCacheKey> key = SharedCacheKey::of(video);
    return key && std::find(m_leftoverKeys.cbegin(), m_leftoverKeys.cend(), *key) != m_leftoverKeys.cend();
}

CachedVideo VideoCacheStore::readEntry(const QUuid &id) const
{
    const QString folder = entryFolder(id);
    CachedVideo entry;
    entry.id = id;
    entry.record = readRecord(folder, id, m_key);
    // An unreadable copy still becomes an entry, under a substitute name, so its bytes are counted
    // and it can be seen in the list.
    entry.name = entry.record ? entry.record->name : QStringLiteral("无法读取的缓存");
    entry.bytes = folderSize(folder);
    // One of three signs is enough: no record, a vault file of the wrong size, or a "damaged" file
    // in the folder. The record is tested first because the size check dereferences it.
    entry.damaged = !entry.record || !vaultFileIsWhole(folder, *entry.record)
                    || QFileInfo::exists(QDir(folder).filePath(damagedName));
    return entry;
}

void VideoCacheStore::saveReview(const VideoReview &review, const CachedVideo &entry)
{
    const QString changed = QStringLiteral("视频版本已变化。");
    // A review names the copy it judged by media id, so one made for another version is refused
    // before anything is written.
    if (!entry.record || review.version != entry.record->media.id)
        throw PairingFailure(changed);
    // The caller's entry is a snapshot and may have been removed since; without this lookup a
    // record would be written for a copy no longer listed.
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                    [&entry](const CachedVideo &candidate) { return candidate.id == entry.id; });
    if (found == m_entries.cend())
        throw PairingFailure(changed);
    const qsizetype index = found - m_entries.cbegin();
    // Starts from the caller's snapshot: every field but the review goes back to disk as the
    // caller held it.
    CacheRecord record = *entry.record;
    record.review = review;
    // The disk comes first: if the write throws, the list is unchanged. Afterwards the entry is
    // read again, so the list shows what was really stored.
    CacheSealedFile::writeAtomically(QDir(entryFolder(entry.id)).filePath(recordName), record.toJson(), m_key,
                                     entry.id);
    QList<CachedVideo> entries = m_entries;
    entries[index] = readEntry(entry.id);
    setEntries(std::move(entries));
}

void VideoCacheStore::setEntries(QList<CachedVideo> entries)
{
    m_entries = std::move(entries);
    emit entriesChanged();
}

std::optional<VideoCacheTransfer> VideoCacheStore::transferForVideo(const LibraryVideo &video) const
{
    for (const VideoCacheTransfer &transfer : m_transfers) {
        // The id alone is not enough: after a video's source changes, a transfer of the old source
        // must not be shown as its own.
        if (transfer.video.id == video.id && transfer.video.sharedFamily == video.sharedFamily
            && transfer.video.source == video.source)
            return transfer;
    }
    return std::nullopt;
}

bool VideoCacheStore::hasCachedCopy(const LibraryVideo &video) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&video](const CachedVideo &entry) {
        return !entry.damaged && entry.record && entry.record->belongsTo(video);
    });
}

qint64 VideoCacheStore::cachedBytes() const
{
    qint64 total = 0;
    for (const CachedVideo &entry : m_entries)
        total += entry.bytes;
    return total;
}

qint64 VideoCacheStore::transferBytes() const
{
    qint64 total = 0;
    // While verifying, the pending folder is measured on disk, which takes in whatever lies beside
    // the download; in other phases the running counter does. With 100 bytes received and 210 in
    // the folder, verifying counts 210.
    for (const VideoCacheTransfer &transfer : m_transfers)
        total += transfer.phase.is(VideoCachePhase::Kind::verifying) ? folderSize(pendingFolder(transfer.id))
                                                                      : transfer.received;
    return total;
}

qint64 VideoCacheStore::libraryBytes(const VideoLibrary &library)
{
    QSet<QUuid> counted;
    qint64 total = 0;
    for (const LibraryVideo &video : library.videos()) {
        const VaultMedia *media = video.vaultMedia();
        // Videos may share one vault file, which takes up space once: two videos on the same 300
        // MB file add 300 MB, not 600. Videos without vault media add nothing.
        if (!media || counted.contains(media->id))
            continue;
        counted.insert(media->id);
        total += fileSize(QDir(library.folder()).filePath(media->fileName()));
    }
    return total;
}

} // namespace kivora
