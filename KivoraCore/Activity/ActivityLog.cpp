#include "KivoraCore/Activity/ActivityLog.h"

#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraCore/Activity/ActivityLineCache.h"
#include "KivoraCore/Activity/ActivityLogIndex.h"
#include "KivoraPlatform/Files/AppendFile.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/RegularFile.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(activityLogLog, "ActivityLog")

ActivityLine lineOf(const ActivityLog::Entry &entry)
{
    ActivityLine line;
    line.eventID = QUuid::createUuid();
    line.family = entry.family;
    line.child = entry.child;
    line.childName = entry.childName;
    line.localOnly = entry.localOnly;
    line.date = entry.date;
    line.actor = entry.actor;
    line.profileID = entry.profile;
    line.action = entry.action;
    line.detail = entry.detail;
    line.loggedModule = entry.module;
    line.video = entry.video;
    line.videoDestination = entry.videoDestination;
    return line;
}

/// Whether the file's last byte is a line feed or the file is empty: then a new line can
/// follow directly. Otherwise the last line is torn.
bool endsWithCompleteLine(const FileDescriptor &file, const QString &path)
{
    const off_t size = ::lseek(file.get(), 0, SEEK_END);
    if (size < 0)
        throw FileError::fromErrno(QStringLiteral("Cannot find the end of"), path, errno);
    if (size == 0)
        return true;
    char last = 0;
    ssize_t read = 0;
    do {
        read = ::pread(file.get(), &last, 1, size - 1);
    } while (read < 0 && errno == EINTR);
    if (read < 0)
        throw FileError::fromErrno(QStringLiteral("Cannot read the end of"), path, errno);
    return read == 1 && last == '\n';
}

/// O_APPEND puts every write at the end; a short write (a full disk, a file size limit) is
/// continued, and a failure leaves a torn line that the next append closes.
void writeAll(const FileDescriptor &file, const QByteArray &bytes, const QString &path)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(file.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            throw FileError::fromErrno(QStringLiteral("Cannot append to"), path, errno);
        written += result;
    }
}

void synchronize(const FileDescriptor &file, const QString &path)
{
    if (::fsync(file.get()) != 0)
        throw FileError::fromErrno(QStringLiteral("Cannot synchronize"), path, errno);
}

void closeChecked(FileDescriptor file, const QString &path)
{
    // On Linux the descriptor is gone even when close() reports EINTR.
    if (::close(file.release()) != 0 && errno != EINTR)
        throw FileError::fromErrno(QStringLiteral("Cannot close"), path, errno);
}

} // namespace

ActivityLog::ActivityLog(const QString &file, AppendOnlyFlag appendOnlyFlag)
    : m_file(file), m_appendOnlyFlag(appendOnlyFlag), m_decodedLines(std::make_shared<ActivityLineCache>())
{
    closeChecked(openAppendOnly(), m_file);
}

ActivityLog ActivityLog::openStandard()
{
    const QString folder = AppPaths::dataRoot();
    if (!AppPaths::ensurePrivateDirectory(folder))
        throw FileError(folder, QStringLiteral("Cannot create the private folder %1").arg(folder), 0);
    const AppendOnlyFlag flag = AppPaths::isIsolated() ? AppendOnlyFlag::off : AppendOnlyFlag::bestEffort;
    return ActivityLog(QDir(folder).filePath(QString::fromLatin1(fileName)), flag);
}

FileDescriptor ActivityLog::openAppendOnly() const
{
    FileDescriptor file = RegularFile::open(m_file, O_RDWR | O_APPEND | O_CREAT, 0600);
    if (m_appendOnlyFlag == AppendOnlyFlag::bestEffort)
        AppendFile::setAppendOnlyFlag(file.get());
    return file;
}

void ActivityLog::append(const Entry &entry) const
{
    const QByteArray line = lineOf(entry).encoded() + '\n';
    const FileDescriptor file = openAppendOnly();
    lockWholeFile(file, LOCK_EX, m_file);
    const ActivityLogIndex::JournalState before = ActivityLogIndex::stateOf(file, m_file);
    writeAll(file, endsWithCompleteLine(file, m_file) ? line : '\n' + line, m_file);
    synchronize(file, m_file);
    updateIndex(file, before);
    // Closing the descriptor releases the lock; a failure to close no longer matters.
}

void ActivityLog::updateIndex(const FileDescriptor &file, const ActivityLogIndex::JournalState &before) const
{
    // The line is recorded: an index that cannot follow only makes readers scan.
    try {
        ActivityLogIndex::update(m_file, file, before);
    } catch (const FileError &error) {
        qCWarning(activityLogLog).noquote() << "The activity journal's index was not updated:" << error.detail();
    }
}

void ActivityLog::lockWholeFile(const FileDescriptor &file, int operation, const QString &path)
{
    while (::flock(file.get(), operation) != 0) {
        if (errno != EINTR)
            throw FileError::fromErrno(QStringLiteral("Cannot lock"), path, errno);
    }
}

} // namespace kivora
