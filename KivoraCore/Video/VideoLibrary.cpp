/*
 * Opens, checks and saves a folder of sealed videos and covers described by one sealed catalogue.
 * Opening takes the folder lock, loads the catalogue, checks its revision and then clears out
 * entries the catalogue does not name; each step relies on the one before. Saving runs the other
 * way: the sealed file is replaced first, then the copy in memory, and listeners are told last.
 * Catalogue and covers share one key and are told apart by the purpose text they are sealed under.
 */
#include "KivoraCore/Video/VideoLibrary.h"

#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/VaultPartialFile.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdio>

namespace kivora {

Q_LOGGING_CATEGORY(lcLibraryStore, "com.veltrin.kivora.VideoLibrary")

namespace {

const QString libraryCatalogueName = QStringLiteral("catalog");
// The purpose texts are authenticated with the sealed data, so changing one makes every file
// already sealed under it impossible to open.
const QString libraryCataloguePurpose = QStringLiteral("kivora.library.catalog.v1");
const QString libraryCoverPurposePrefix = QStringLiteral("kivora.library.cover.v1:");
// A sealed cover is a picture of a few hundred kilobytes; a bigger file is not read whole to see.
constexpr qint64 coverSizeLimit = 16 * 1024 * 1024;

// Must give upper-case text: removeUnreferencedEntries looks entry names up in upper case, and any
// other form would get covers still in use deleted.
QString libraryIdText(const QUuid &id)
{
    return uuidText(id);
}

/// Whether a folder entry is named like a UUID, in either letter case.
bool isLibraryUuidName(const QString &name)
{
    // The length check leaves out the other spellings QUuid can parse, such as the 38-character
    // one in braces.
    return name.size() == 36 && !QUuid::fromString(name).isNull();
}

void makeLibraryFolder(const QString &folder)
{
    // A folder that already exists keeps its permissions; only a new one is narrowed to its owner.
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder))
        throw FileError::fromErrno(QStringLiteral("create folder"), folder, errno ? errno : EACCES);
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw FileError::fromErrno(QStringLiteral("set permissions of"), folder, errno ? errno : EPERM);
}

std::optional<FileLock> lockLibraryFolder(const QString &folder)
{
    std::optional<FileLock> lock;
    try {
        lock = FileLock::tryLock(QDir(folder).filePath(QStringLiteral("library.lock")));
    } catch (const FileError &) {
        throw PairingFailure(QStringLiteral("无法打开视频库。"));
    }
    // An empty result without an exception means the lock is held elsewhere, which gets its own
    // sentence.
    if (!lock)
        throw PairingFailure(QStringLiteral("视频库正由另一个 Kivora 进程使用。"));
    return lock;
}

void removeLibraryPath(const QString &path)
{
    // An entry that is already gone counts as removed, so a removal can be repeated.
    if (std::remove(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw FileError::fromErrno(QStringLiteral("remove"), path, errno);
}

} // namespace

VideoLibrary::VideoLibrary() = default;

VideoLibrary::VideoLibrary(const QString &folder, const QByteArray &key, QObject *parent,
                           std::optional<CatalogueRevisionRecord> revisions)
    : QObject(parent)
    , m_folder(folder)
    , m_key(key)
    , m_revisions(std::move(revisions))
{
    makeLibraryFolder(folder);
    // The lock comes before any reading or clearing: a partial file seen under it cannot be an
    // import still running in another library object, so it may be deleted.
    m_ownership = lockLibraryFolder(folder);
    readCatalogue();
    checkCatalogueRevision();
    removeUnreferencedEntries();
}

VideoLibrary::~VideoLibrary() = default;

void VideoLibrary::readCatalogue()
{
    const QString path = QDir(m_folder).filePath(libraryCatalogueName);
    // Without a catalogue file the index stays empty and the revision 0; removeUnreferencedEntries
    // then decides what happens to the files found.
    if (!QFileInfo::exists(path))
        return;
    const QJsonValue json = Json::parse(readSealed(path, libraryCataloguePurpose));
    m_index = Index::fromJson(json);
    // A catalogue without a revision, or with a negative one, counts as revision 0.
    m_revision = std::max<qint64>(0, json[QStringLiteral("revision")].toInteger());
}

void VideoLibrary::removeUnreferencedEntries()
{
    const QDir dir(m_folder);
    QStringList unreferenced;
    QSet<QString> referenced;
    for (const LibraryVideo &video : m_index.videos) {
        if (video.coverID)
            referenced.insert(libraryIdText(*video.coverID));
        if (const VaultMedia *media = video.vaultMedia())
            referenced.insert(media->fileName());
    }
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // A folder that cannot be found also lists as empty, so its absence is checked separately and
    // reported.
    if (!dir.exists())
        throw FileError::fromErrno(QStringLiteral("list"), m_folder, ENOENT);
    QStringList halfWritten;
    for (const QString &entry : entries) {
        if (VaultPartialFile::isPartialName(entry))
            halfWritten.append(entry);
        else if (isLibraryUuidName(entry) && !referenced.contains(entry.toUpper()))
            unreferenced.append(entry);
    }
    // A vault file still under its partial name is an import cut short, never a video.
    removeEntries(halfWritten);
    // Vault files beside a missing catalogue are the family's videos after a partial restore
    // or a failed move, not leftovers: they are kept for a person to look at. A file that
    // does not open whole is what an import cut short left behind, and never a video.
    if (!QFileInfo::exists(dir.filePath(libraryCatalogueName)) && !unreferenced.isEmpty()) {
        QStringList whole;
        QStringList broken;
        for (const QString &entry : std::as_const(unreferenced))
            (entryOpensWhole(entry) ? whole : broken).append(entry);
        removeEntries(broken);
        if (!whole.isEmpty()) {
            keepEntriesAside(whole);
            m_keptAsideNotice = QStringLiteral("视频库的目录不见了，找到的 %1 个视频文件和封面已另行保存在“%2”，"
                                               "视频库从空目录开始。请家长检查后重新添加视频。")
                                    .arg(whole.size())
                                    .arg(QFileInfo(*m_keptAside).fileName());
        }
        // Everything unreferenced has been moved or removed by now; falling through would try to
        // delete the files just kept.
        return;
    }
    removeEntries(unreferenced);
}

void VideoLibrary::removeEntries(const QStringList &entries) const
{
    const QDir dir(m_folder);
    for (const QString &entry : entries) {
        const QString path = dir.filePath(entry);
        // A link to a folder is removed as a link; treating it as a folder would empty the folder
        // it points to.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
            if (!QDir(path).removeRecursively())
                throw FileError::fromErrno(QStringLiteral("remove"), path, EACCES);
        } else {
            removeLibraryPath(path);
        }
    }
}

bool VideoLibrary::entryOpensWhole(const QString &entry) const
{
    const QString path = QDir(m_folder).filePath(entry);
    const QFileInfo info(path);
    // A folder or a link is not ours to judge: it is kept as it is.
    if (!info.isFile() || info.isSymLink())
        return true;
    const QUuid id = QUuid::fromString(entry);
    // A UUID name does not tell a vault file from a cover, so both are tried: first as boxes bound
    // to this id, then as one sealed cover.
    if (vaultFileOpensWhole(path, id))
        return true;
    if (info.size() > coverSizeLimit)
        return false;
    try {
        readSealed(path, coverPurpose(id));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool VideoLibrary::vaultFileOpensWhole(const QString &path, const QUuid &id) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    // A full box is 262144 + 28 = 262172 bytes; a video of 300000 bytes is stored as boxes of
    // 262172 and 37884.
    constexpr qint64 boxLength = VaultMedia::vaultChunkLength + VaultMedia::vaultBoxOverhead;
    for (qint64 index = 0; !file.atEnd(); ++index) {
        const QByteArray box = file.read(boxLength);
        // Every box but the last holds a whole chunk.
        if (box.size() <= VaultMedia::vaultBoxOverhead || (box.size() < boxLength && !file.atEnd()))
            return false;
        try {
            // Only success matters and the plaintext is dropped. The index is part of what is
            // authenticated, so boxes in the wrong order fail. One box is held at a time, whatever
            // the size of the video.
            Crypto::openAesGcm(box, m_key, VaultMedia::chunkContext(id, index));
        } catch (const std::exception &) {
            return false;
        }
    }
    return true;
}

void VideoLibrary::keepEntriesAside(const QStringList &entries)
{
    const QDir dir(m_folder);
    // The name has 30 characters and so never looks like a UUID: later openings leave this folder
    // alone.
    const QString name = QStringLiteral("kept-aside-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (!dir.mkdir(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw FileError::fromErrno(QStringLiteral("create folder"), dir.filePath(name), errno ? errno : EEXIST);
    for (const QString &entry : entries) {
        // The new folder lies inside the library folder, so a move only renames the file and
        // copies no video data.
        if (std::rename(QFile::encodeName(dir.filePath(entry)).constData(),
                        QFile::encodeName(dir.filePath(name + u'/' + entry)).constData()) != 0)
            throw FileError::fromErrno(QStringLiteral("move"), dir.filePath(entry), errno);
    }
    // Set only once every entry has moved; the opening notice reads the folder's name from here.
    m_keptAside = dir.filePath(name);
    qCWarning(lcLibraryStore).noquote() << "The library has no catalogue but held" << entries.size()
                                        << "video files; they were kept in" << *m_keptAside;
}

QList<LibraryVideo> VideoLibrary::uncachedVideos() const
{
    QList<LibraryVideo> own;
    for (const LibraryVideo &video : m_index.videos) {
        if (!video.usesCache())
            own.append(video);
    }
    return own;
}

void VideoLibrary::save(const Index &index)
{
    // The revision is sealed inside the catalogue itself, so it has to be known before the JSON is
    // built.
    const qint64 revision = revisionAfter(index);
    QJsonObject json = index.toJson().toObject();
    json.insert(QStringLiteral("revision"), revision);
    // The step that commits: if it throws, the index in memory is still the one on disk.
    writeSealed(Json::serialize(json), QDir(m_folder).filePath(libraryCatalogueName), libraryCataloguePurpose);
    m_index = index;
    // Recorded after the write. In the other order a failed write would leave a record newer than
    // the catalogue, which the next opening would refuse as outdated.
    if (revision != m_revision)
        recordCatalogueRevision(revision);
    // Sent last, so that listeners reading the library find the new index.
    emit indexChanged();
}

void VideoLibrary::writeSealed(const QByteArray &data, const QString &path, const QString &purpose) const
{
    // Sealing happens in memory, so the plaintext is never written to the folder.
    AtomicFile::write(path, Crypto::sealAesGcm(data, m_key, purpose.toUtf8()));
}

QByteArray VideoLibrary::readSealed(const QString &path, const QString &purpose) const
{
    return Crypto::openAesGcm(AtomicFile::read(path), m_key, purpose.toUtf8());
}

QByteArray VideoLibrary::cover(const QUuid &coverID) const
{
    // The id picks both the path and the purpose, so a cover file renamed to another id does not
    // open.
    return readSealed(entryPath(coverID), coverPurpose(coverID));
}

void VideoLibrary::removeFile(const QUuid &id) const
{
    removeLibraryPath(entryPath(id));
}

QString VideoLibrary::entryPath(const QUuid &id) const
{
    return QDir(m_folder).filePath(libraryIdText(id));
}

QString VideoLibrary::coverPurpose(const QUuid &coverID)
{
    return libraryCoverPurposePrefix + libraryIdText(coverID);
}

} // namespace kivora
