/*
 * Copies the data folder into a snapshot with a manifest of sizes and digests, and on the
 * receiving side takes those files in chunk by chunk and checks them. `walk` lists the folder and
 * copies databases on the way, then copies the queued regular files in parallel and sorts the
 * manifest. For each received file `prepareStagedFile` tells where to continue and `appendChunk`
 * adds the chunks in order from there. `verifyStaged` belongs after the last chunk, because
 * nothing is flushed before it. Parallel work keeps its exceptions as values, so that the failure
 * reported follows list order and not timing.
 */
#include "KivoraCore/Migration/MigrationSnapshot.h"

#include "KivoraCore/Database/DatabaseError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Migration/OwnerOnlyDirectory.h"
#include "KivoraPlatform/Crypto/Sha256Hasher.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileDescriptor.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kivora::MigrationSnapshot {

namespace {

struct SnapshotDatabaseCloser {
    void operator()(sqlite3 *connection) const { sqlite3_close_v2(connection); }
};
using SnapshotDatabase = std::unique_ptr<sqlite3, SnapshotDatabaseCloser>;

void stopIfCancelled(const CancellationToken &cancel)
{
    if (cancel.isCancelled())
        throw OperationCancelled();
}

SnapshotDatabase openSnapshotDatabase(const QString &path, int flags)
{
    sqlite3 *connection = nullptr;
    const int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, flags, nullptr);
    // Owned before the result is looked at: SQLite usually hands out a connection even when
    // opening fails. It carries the error message and still has to be closed.
    SnapshotDatabase database(connection);
    if (result != SQLITE_OK)
        throw DatabaseError(result, connection ? QString::fromUtf8(sqlite3_errmsg(connection)) : QString());
    sqlite3_extended_result_codes(connection, 1);
    // A statement that meets another connection's lock waits up to ten seconds before it fails as
    // busy.
    sqlite3_busy_timeout(connection, 10'000);
    return database;
}

void executeSnapshotSql(sqlite3 *connection, const char *sql)
{
    if (sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError::lastError(connection, QString::fromUtf8(sql));
}

/// An image of the source at one moment: the online backup, all pages in one step. A
/// writer holding the source makes the step busy; it is tried again until it gets through.
void backupDatabase(const QString &source, const QString &destination)
{
    const SnapshotDatabase from = openSnapshotDatabase(source, SQLITE_OPEN_READONLY);
    const SnapshotDatabase to = openSnapshotDatabase(destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup *backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    // SQLite stores the error of a failed init in the destination connection, so it is read from
    // `to`.
    if (!backup)
        throw DatabaseError::lastError(to.get());
    int result = SQLITE_OK;
    // At most 1000 attempts with pauses of 10 ms, about ten seconds of pauses in addition to any
    // waiting inside a step. If the source is still busy then, the last result is thrown below.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        result = sqlite3_backup_step(backup, -1);
        if (result != SQLITE_BUSY && result != SQLITE_LOCKED)
            break;
        sqlite3_sleep(10);
    }
    // Runs on failure too, and before the two connections close, since the backup object uses
    // both. `result` keeps the code of the step for the test that follows.
    sqlite3_backup_finish(backup);
    // `SQLITE_DONE` is the only success: `SQLITE_OK` from a step would mean that pages remain.
    if (result != SQLITE_DONE)
        throw DatabaseError(result, QString::fromUtf8(sqlite3_errstr(result)));
}

struct stat itemStatus(const QString &path)
{
    struct stat status {};
    // `lstat` describes a link itself and not its target; the refusal of symbolic links in
    // `copyChild` depends on this.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        throw FileError::fromErrno(QStringLiteral("Read attributes of"), path, errno);
    return status;
}

FileDescriptor openFile(const QString &path, int flags)
{
    // The mode counts only when `O_CREAT` makes a new file, which is then closed to group and
    // others.
    FileDescriptor file(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600));
    if (!file.isValid())
        throw FileError::fromErrno(QStringLiteral("Open"), path, errno);
    return file;
}

// Also leaves the file position at the end. `appendChunk` relies on that: its `writeWhole`
// continues from this position.
qint64 endOf(const FileDescriptor &file, const QString &path)
{
    const off_t end = ::lseek(file.get(), 0, SEEK_END);
    if (end < 0)
        throw FileError::fromErrno(QStringLiteral("Seek in"), path, errno);
    return end;
}

void cutFile(const FileDescriptor &file, const QString &path, qint64 length)
{
    if (::ftruncate(file.get(), length) != 0)
        throw FileError::fromErrno(QStringLiteral("Truncate"), path, errno);
}

void writeWhole(const FileDescriptor &file, const QString &path, const QByteArray &bytes)
{
    // `write` may take fewer bytes than offered, so the loop goes on from what is done; an
    // interrupted call is repeated with the same bytes.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(file.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw FileError::fromErrno(QStringLiteral("Write"), path, errno);
        done += written;
    }
}

/// Writes everything waiting for the file system that holds `folder` to permanent storage:
/// one flush for all staged files instead of one per file, each of which waits for its own
/// journal commit.
void flushFileSystemOf(const QString &folder)
{
    // `syncfs` takes any descriptor on the file system, so the folder itself will do.
    const FileDescriptor directory = openFile(folder, O_RDONLY | O_DIRECTORY);
    if (::syncfs(directory.get()) != 0)
        throw FileError::fromErrno(QStringLiteral("Flush"), folder, errno);
}

/// The next piece of `file` into `buffer`; 0 at its end.
ssize_t readPiece(const FileDescriptor &file, const QString &path, QByteArray &buffer)
{
    for (;;) {
        // A piece may be shorter than the buffer before the end of the file, so callers go on
        // until they get 0.
        const ssize_t length = ::read(file.get(), buffer.data(), size_t(buffer.size()));
        if (length >= 0)
            return length;
        if (errno != EINTR)
            throw FileError::fromErrno(QStringLiteral("Read"), path, errno);
    }
}

/// A regular file of the data folder that the walk copies once every folder is listed and
/// every database copied: these copies run side by side.
struct PendingCopy {
    // For "a/b.txt" in the data folder, `destination` ends in "/data/a/b.txt" below the snapshot
    // root and `entryPath` is "data/a/b.txt".
    QString source;
    QString destination;
    QString entryPath;
};

/// Copies `source` to `destination`, hashing what it writes in the same pass: the entry
/// of the copy, with its size and digest.
MigrationEntry copyRegularFile(const PendingCopy &copy, const CancellationToken &cancel)
{
    const FileDescriptor from = openFile(copy.source, O_RDONLY);
    // `O_EXCL` makes an existing destination an error instead of writing over it.
    const FileDescriptor to = openFile(copy.destination, O_WRONLY | O_CREAT | O_EXCL);
    QByteArray buffer(MigrationManifest::chunkSize, Qt::Uninitialized);
    Crypto::Sha256Hasher hasher;
    // Counts the bytes copied instead of asking for the source's size, so the entry fits the copy
    // even if the source grows meanwhile.
    qint64 size = 0;
    while (const ssize_t length = readPiece(from, copy.source, buffer)) {
        stopIfCancelled(cancel);
        for (ssize_t done = 0; done < length;) {
            const ssize_t written = ::write(to.get(), buffer.constData() + done, size_t(length - done));
            if (written < 0 && errno != EINTR)
                throw FileError::fromErrno(QStringLiteral("Write"), copy.destination, errno);
            // An interrupted write returns -1, which counts as 0 here, so the same bytes are
            // offered again.
            done += std::max<ssize_t>(written, 0);
        }
        hasher.addData(buffer.constData(), length);
        size += length;
    }
    return {copy.entryPath, size, hasher.finalize()};
}

/// Runs `copies` side by side and appends their entries; a failure is that of the first
/// failing copy in the listing's order.
void copyRegularFiles(const QList<PendingCopy> &copies, QList<MigrationEntry> &entries, const CancellationToken &cancel)
{
    struct Outcome {
        MigrationEntry entry;
        std::exception_ptr failure;
    };
    const auto run = [&cancel](const PendingCopy &copy) {
        try {
            return Outcome{copyRegularFile(copy, cancel), nullptr};
        } catch (...) {
            // A failure becomes part of the result, so the other copies still run to their own end
            // and the choice of which to report can wait until all are in.
            return Outcome{{}, std::current_exception()};
        }
    };
    // Returns once all copies have ended, with the outcomes in the order of `copies`. `entries` is
    // touched by the calling thread alone and needs no lock.
    const QList<Outcome> outcomes = QtConcurrent::blockingMapped<QList<Outcome>>(copies, run);
    for (const Outcome &outcome : outcomes) {
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        entries.append(outcome.entry);
    }
}

void copyDatabase(const QString &source, const QString &destination, bool topLevel)
{
    // The backup opens its destination with `SQLITE_OPEN_CREATE`, which accepts an existing file
    // and would overwrite its content.
    if (QFile::exists(destination))
        throw FileError::fromErrno(QStringLiteral("Create"), destination, EEXIST);
    backupDatabase(source, destination);
    // Has to happen before the caller hashes the copy, since deleting the row changes the file.
    if (topLevel)
        removeClockRow(destination);
}

bool isSideFile(const QString &relativePath)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QLatin1String ending(suffix);
        // "LocalAI/a.sqlite-wal" without its ending is a database path, so it is skipped: the
        // online backup already takes in what the log holds. "Other/a.sqlite-wal" belongs to no
        // database copied that way and is treated as an ordinary file.
        if (relativePath.endsWith(ending) && isDatabasePath(relativePath.chopped(ending.size())))
            return true;
    }
    return false;
}

// Declared ahead because `copyChild` and `copyDirectory` call each other.
void copyDirectory(const QString &directory, const QString &prefix, const QString &destination,
                   QStringList &emptyDirectories, QList<MigrationEntry> &entries, QList<PendingCopy> &copies,
                   const CancellationToken &cancel);

void copyChild(const QString &source, const QString &relativePath, const QString &destinationFolder,
               QStringList &emptyDirectories, QList<MigrationEntry> &entries, QList<PendingCopy> &copies,
               const CancellationToken &cancel)
{
    // Side files come and go while their database is in use: skipped by name, before a
    // look at one that may have vanished since the listing.
    if (isSideFile(relativePath) || relativePath == QLatin1String("VideoLibrary/library.lock"))
        return;
    const struct stat status = itemStatus(source);
    if (S_ISLNK(status.st_mode))
        throw PairingFailure(symbolicLinkText + relativePath);
    const QString destination = destinationFolder + QLatin1Char('/') + relativePath;
    const QString entryPath = QStringLiteral("data/") + relativePath;
    if (S_ISDIR(status.st_mode)) {
        // Made before the descent: the databases below it are written at once and the queued files
        // later, and both need the folder to exist.
        createOwnerOnlyDirectory(destination);
        // `destinationFolder` stays the root of the copy at every depth, because `relativePath`
        // already holds the whole way down.
        copyDirectory(source, relativePath + QLatin1Char('/'), destinationFolder, emptyDirectories, entries, copies,
                      cancel);
    } else if (isDatabasePath(relativePath) && S_ISREG(status.st_mode)) {
        copyDatabase(source, destination, !relativePath.contains(QLatin1Char('/')));
        // Hashed from the copy and not the source, whose bytes may differ from those of the
        // backup.
        appendEntry(destination, entryPath, entries, cancel);
    } else if (S_ISREG(status.st_mode)) {
        copies.append({source, destination, entryPath});
    } else {
        // Sockets, pipes and devices end here; the whole walk fails instead of leaving one out
        // silently.
        throw PairingFailure(specialFileText + relativePath);
    }
}

void copyDirectory(const QString &directory, const QString &prefix, const QString &destination,
                   QStringList &emptyDirectories, QList<MigrationEntry> &entries, QList<PendingCopy> &copies,
                   const CancellationToken &cancel)
{
    QDir folder(directory);
    // `entryList` gives an empty list for a folder that is gone, which would otherwise be recorded
    // as an empty directory.
    if (!folder.exists())
        throw FileError::fromErrno(QStringLiteral("List"), directory, ENOENT);
    // The hidden and system flags bring in dot files, special files and broken links, so that
    // `copyChild` can copy or refuse them. Sorting is left to `walk`.
    const QStringList children =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (children.isEmpty()) {
        // The data folder itself has an empty prefix and is not recorded. For "a/b/" the last
        // slash is cut and "data/a/b" is added.
        if (!prefix.isEmpty())
            emptyDirectories.append(QStringLiteral("data/") + prefix.chopped(1));
        return;
    }
    for (const QString &child : children) {
        stopIfCancelled(cancel);
        copyChild(directory + QLatin1Char('/') + child, prefix + child, destination, emptyDirectories, entries, copies,
                  cancel);
    }
}

} // namespace

// Expects a path without the leading "data/". "a.sqlite" and "LocalAI/a.sqlite" are databases;
// "Other/a.sqlite" and "LocalAI/b/a.sqlite" are not and are copied as plain files.
bool isDatabasePath(const QString &relativePath)
{
    if (!relativePath.endsWith(QLatin1String(".sqlite")))
        return false;
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    return parts.size() == 1
           || (parts.size() == 2 && (parts.first() == QLatin1String("LocalAI") || parts.first() == QLatin1String("FamilyChat")));
}

MigrationManifest walk(const QString &dataFolder, const QString &snapshotRoot, const QByteArray &settings,
                       const Source &source, const CancellationToken &cancel)
{
    const QString destination = snapshotRoot + QStringLiteral("/data");
    createOwnerOnlyDirectory(destination);
    MigrationManifest manifest;
    // Without a data folder the manifest still comes out, with the settings as its only entry.
    if (QFileInfo::exists(dataFolder)) {
        QList<PendingCopy> copies;
        copyDirectory(dataFolder, QString(), destination, manifest.emptyDirectories, manifest.entries, copies, cancel);
        // Runs after the listing, when the parent folders of all queued files have been made.
        copyRegularFiles(copies, manifest.entries, cancel);
    }
    const QString settingsPath = snapshotRoot + QStringLiteral("/settings");
    AtomicFile::write(settingsPath, settings);
    appendEntry(settingsPath, QStringLiteral("settings"), manifest.entries, cancel);
    // The listing is unsorted and databases come before regular files, so sorting is what makes
    // the order depend on the paths alone.
    std::sort(manifest.emptyDirectories.begin(), manifest.emptyDirectories.end(), MigrationManifest::pathLess);
    std::sort(manifest.entries.begin(), manifest.entries.end(),
              [](const MigrationEntry &a, const MigrationEntry &b) { return MigrationManifest::pathLess(a.path, b.path); });
    manifest.version = MigrationManifest::currentVersion;
    manifest.id = source.id;
    manifest.name = source.name;
    manifest.profiles = source.profiles;
    manifest.installation = source.installation;
    manifest.family = source.family;
    manifest.account = source.account;
    manifest.validate();
    return manifest;
}

void appendEntry(const QString &file, const QString &entryPath, QList<MigrationEntry> &entries,
                 const CancellationToken &cancel)
{
    // Size and digest come from separate looks at the file, so nothing may write to it any more
    // when this is called.
    const qint64 size = itemStatus(file).st_size;
    entries.append({entryPath, size, digest(file, cancel)});
}

QByteArray digest(const QString &file, const CancellationToken &cancel)
{
    const FileDescriptor source = openFile(file, O_RDONLY);
    Crypto::Sha256Hasher hasher;
    QByteArray buffer(MigrationManifest::chunkSize, Qt::Uninitialized);
    while (const ssize_t length = readPiece(source, file, buffer)) {
        stopIfCancelled(cancel);
        hasher.addData(buffer.constData(), length);
    }
    return hasher.finalize();
}

void verifyStaged(const MigrationManifest &manifest, const QString &stagedFolder, const CancellationToken &cancel)
{
    // What passes the verification, and is then installed, is on disk.
    flushFileSystemOf(stagedFolder);
    // The files were just written and are read back from memory: hashing bounds the check,
    // so the files are hashed side by side. The failure reported is still that of the first
    // failing file in the manifest's order.
    const auto check = [&](const MigrationEntry &entry) -> std::exception_ptr {
        // The exception is caught here and returned, so one bad file does not stop the checks of
        // the others.
        try {
            const QString file = stagedFolder + QLatin1Char('/') + entry.path;
            // The size is compared first, which spares hashing a file that cannot match.
            if (itemStatus(file).st_size != entry.size || digest(file, cancel) != entry.digest)
                throw PairingFailure(stagedMismatchText + entry.path);
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    };
    const QList<std::exception_ptr> failures =
        QtConcurrent::blockingMapped<QList<std::exception_ptr>>(manifest.entries, check);
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

void removeClockRow(const QString &databasePath)
{
    const SnapshotDatabase database = openSnapshotDatabase(databasePath, SQLITE_OPEN_READWRITE);
    // Takes the write lock at once, so no other connection can change the database between the
    // lookup and the deletion.
    executeSnapshotSql(database.get(), "BEGIN IMMEDIATE");
    try {
        sqlite3_stmt *statement = nullptr;
        // A database without this table is a normal case. The lookup keeps the `DELETE` from
        // failing on it; a table without the row is no error either.
        const char *lookup = "SELECT 1 FROM sqlite_master WHERE type='table' AND name='rewardState'";
        if (sqlite3_prepare_v2(database.get(), lookup, -1, &statement, nullptr) != SQLITE_OK)
            throw DatabaseError::lastError(database.get(), QString::fromUtf8(lookup));
        const int found = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (found != SQLITE_ROW && found != SQLITE_DONE)
            throw DatabaseError::lastError(database.get(), QString::fromUtf8(lookup));
        if (found == SQLITE_ROW)
            executeSnapshotSql(database.get(), "DELETE FROM rewardState WHERE key='clock'");
        executeSnapshotSql(database.get(), "COMMIT");
    } catch (...) {
        // The result is ignored on purpose: the exception that led here is the one to report,
        // whether or not the rollback succeeds.
        sqlite3_exec(database.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void removeClockRows(const MigrationManifest &manifest, const QString &liveDataFolder)
{
    // Manifests up to version 5 have their databases treated here, in the live folder; for later
    // versions nothing is touched.
    if (manifest.version > 5)
        return;
    // `mid(5)` drops the leading "data/": "data/a.sqlite" becomes "a.sqlite" below the live
    // folder.
    for (const MigrationEntry &entry : manifest.databaseEntries())
        removeClockRow(liveDataFolder + QLatin1Char('/') + entry.path.mid(5));
}

namespace {

/// Brings `digest` to the staged file's first `end` bytes: a digest of other bytes (a
/// length past `end`) starts again; the bytes it lacks are read from the file.
void takeInStagedBytes(const FileDescriptor &file, const QString &path, qint64 end, StagedFileDigest &digest)
{
    // Only the length is compared, so the caller has to keep each digest with its own file. With 3
    // MiB taken in and `end` at 2 MiB, hashing restarts at 0 and reads two pieces. With equal
    // lengths, the usual case between chunks, nothing is read.
    if (digest.length > end) {
        digest.hasher.finalize();
        digest.length = 0;
    }
    QByteArray buffer;
    while (digest.length < end) {
        buffer.resize(std::min(end - digest.length, MigrationManifest::chunkSize));
        // `pread` leaves the file position alone, so it still stands at the end for the write that
        // follows in `appendChunk`.
        const ssize_t length = ::pread(file.get(), buffer.data(), size_t(buffer.size()), off_t(digest.length));
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            throw FileError::fromErrno(QStringLiteral("Read"), path, errno);
        // The file ended before `end` although its length was just measured, so it was shortened
        // meanwhile.
        if (length == 0)
            throw PairingFailure(progressChangedText);
        digest.hasher.addData(buffer.constData(), length);
        digest.length += length;
    }
}

} // namespace

// Returns the offset from which the file has to be fetched; a result equal to `entry.size` means
// that nothing is left to fetch.
qint64 prepareStagedFile(const MigrationEntry &entry, const QString &stagedFolder)
{
    const QString path = stagedFolder + QLatin1Char('/') + entry.path;
    createOwnerOnlyDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));
    // Opened without truncation, so what an earlier run stored is kept for the comparison.
    const FileDescriptor file = openFile(path, O_RDWR | O_CREAT);
    const qint64 length = endOf(file, path);
    if (length == entry.size && digest(path) == entry.digest)
        return length;
    // An empty file gets no chunk, so `appendChunk` would not come to compare its digest; a wrong
    // one has to be found here.
    if (entry.size == 0 && entry.digest != Crypto::Sha256Hasher().finalize())
        throw PairingFailure(emptyFileMismatchText);
    // With an entry of 5 MiB and 2.5 MiB present, 2 MiB are kept and the half chunk is fetched
    // again. A file that is full length or longer but did not match is emptied.
    const qint64 kept = length < entry.size ? length - length % MigrationManifest::chunkSize : 0;
    cutFile(file, path, kept);
    return kept;
}

void appendChunk(const QByteArray &chunk, const MigrationEntry &entry, const QString &stagedFolder, qint64 offset,
                 StagedFileDigest &digest)
{
    // For an entry of 2.5 MiB, offsets 0 and 1 MiB expect a whole chunk and offset 2 MiB expects
    // the remaining 0.5 MiB.
    const qint64 expected = std::min(entry.size - offset, MigrationManifest::chunkSize);
    if (offset < 0 || offset >= entry.size || chunk.size() != expected)
        throw PairingFailure(chunkLengthText);
    const QString path = stagedFolder + QLatin1Char('/') + entry.path;
    const FileDescriptor file = openFile(path, O_RDWR);
    // Chunks are accepted only exactly at the end of the file, so a repeated or skipped one is
    // refused before anything is written.
    if (endOf(file, path) != offset)
        throw PairingFailure(progressChangedText);
    // Comes before the write, so that the digest covers the bytes up to `offset` first and the
    // chunk after them.
    takeInStagedBytes(file, path, offset, digest);
    writeWhole(file, path, chunk);
    // Added only after the write succeeded. If it fails midway, the digest still stands at
    // `offset` while the file may be longer; `prepareStagedFile` cuts it back to whole chunks
    // before the next try.
    digest.hasher.addData(chunk);
    digest.length = offset + chunk.size();
    if (digest.length != entry.size)
        return;
    // No flush per chunk or per file: the final verification flushes all staged files
    // before it reads them. After a crash, a resumed run keeps only whole mebibytes of a
    // partial file, which its digest reads from the disk, so any of them lost or damaged
    // fails the file's digest when it completes; a complete file is hashed again before it
    // is kept. Either way the file is emptied and fetched again.
    digest.length = 0;
    // The length was set to 0 before this comparison, so the digest starts anew after a match as
    // well as after a failure.
    if (digest.hasher.finalize() != entry.digest) {
        cutFile(file, path, 0);
        throw PairingFailure(fileMismatchText);
    }
}

} // namespace kivora::MigrationSnapshot
