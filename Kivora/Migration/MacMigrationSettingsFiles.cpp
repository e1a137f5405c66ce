// The sealed settings files, the restore of the new computer's own data, the disk
// operations, and the pause and unlock of the migration window.
#include "Kivora/Migration/MacMigration.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Migration/MigrationLAN.h"
#include "KivoraCore/Migration/MigrationReplacement.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/statvfs.h>

namespace kivora {

namespace {

const QString migrationSnapshotPurpose = QStringLiteral("settings");
const QString migrationRollbackPurpose = QStringLiteral("rollback");

/// Sends one request and forgets its reply and any failure.
QCoro::Task<> sendUnanswered(MigrationRequest request, QString host, quint16 port, QByteArray key)
{
    try {
        co_await MigrationLAN::exchange(std::move(request), std::move(host), port, std::move(key));
    } catch (const std::exception &) {
        // A pause notice that cannot reach the old computer is lost on purpose.
    }
}

bool pathExists(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

/// A program killed between the install's two moves leaves no data folder: its own data
/// waits in the backup, the received data is still staged. The next start makes the data
/// folder again before the restore runs (the child profiles' first-run file), and the
/// backup could never move back. That folder is neither computer's data; it is set aside
/// in the work folder, which goes with the move, never deleted.
void setAsideRemadeDataFolder(const MigrationReplacement &replacement, bool hadData, const QString &work)
{
    if (!hadData || !pathExists(replacement.backup) || !pathExists(replacement.staged) || !pathExists(replacement.live))
        return;
    QString aside = work + QStringLiteral("/remade-data");
    for (int count = 2; pathExists(aside); ++count)
        aside = work + QStringLiteral("/remade-data-%1").arg(count);
    if (::renameat2(AT_FDCWD, QFile::encodeName(replacement.live).constData(), AT_FDCWD,
                    QFile::encodeName(aside).constData(), RENAME_NOREPLACE)
        != 0)
        throw FileError::fromErrno(QStringLiteral("Move ") + replacement.live + QStringLiteral(" to"), aside, errno);
}

} // namespace

QByteArray MacMigration::sealedSettings(bool forSnapshot, const QByteArray &key)
{
    const MigrationSettings settings = MigrationSettings::exportSettings(*m_env.defaults, m_env.keychain, forSnapshot);
    return MigrationLAN::seal(settings.encoded(), key, forSnapshot ? migrationSnapshotPurpose : migrationRollbackPurpose);
}

void MacMigration::applySettingsFile(const QString &path, const QByteArray &key, const QString &purpose)
{
    const QByteArray box = AtomicFile::read(path);
    const MigrationSettings settings = MigrationSettings::decode(MigrationLAN::open(box, key, purpose));
    if (purpose == migrationSnapshotPurpose && m_manifest)
        settings.validate(*m_manifest);
    settings.apply(*m_env.defaults, m_env.keychain);
}

void MacMigration::restoreOriginal()
{
    if (!m_job || m_job->phase != MigrationPhase::installing)
        return;
    const QByteArray key = sessionKey();
    const MigrationReplacement replacement{m_env.live, m_env.work + QStringLiteral("/snapshot/data"),
                                           m_env.work + QStringLiteral("/original-data")};
    setAsideRemadeDataFolder(replacement, m_job->hadData, m_env.work);
    replacement.restore(m_job->hadData, [&] {
        applySettingsFile(m_env.work + QStringLiteral("/original.settings"), key, migrationRollbackPurpose);
    });
    MigrationJob job = *m_job;
    job.phase = MigrationPhase::reserving;
    saveJob(job);
    setStatus(restoredText);
}

qint64 MacMigration::freeSpace() const
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(m_env.work).constData(), &info) != 0)
        throw FileError::fromErrno(QStringLiteral("Free space"), m_env.work, errno);
    if (info.f_frsize == 0)
        throw PairingFailure(freeSpaceText);
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

void MacMigration::removeIfPresent(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        throw FileError::fromErrno(QStringLiteral("Remove"), path, errno ? errno : EIO);
}

// MARK: Pause and unlock

void MacMigration::pause()
{
    if (!m_busy || !m_job || m_job->phase != MigrationPhase::receiving || !m_throughput || m_isPaused)
        return;
    setPaused(true);
    setThroughput(std::nullopt);
    m_cancellation.cancel();
}

void MacMigration::savePausedProgress()
{
    if (!m_job || !m_progress)
        return;
    MigrationJob job = *m_job;
    job.pausedProgress = m_progress;
    try {
        saveJob(job);
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
    }
}

void MacMigration::notifyPause()
{
    if (!m_job || !m_transferAttempt)
        return;
    QByteArray key;
    try {
        key = sessionKey();
    } catch (const std::exception &) {
        return;
    }
    const std::optional<MigrationProgress> &progress = m_progress;
    try {
        keepRequestNumbersAhead();
    } catch (const std::exception &) {
        return;
    }
    MigrationRequest request(MigrationRequest::Action::pause, m_job->id, m_job->snapshot,
                             progress ? progress->fileIndex.value_or(-1) : -1,
                             progress ? progress->fileOffset.value_or(0) : 0, progress ? progress->bytes : 0,
                             progress ? progress->completedFiles : std::nullopt, m_transferAttempt);
    [[maybe_unused]] QCoro::Task<> unawaited = sendUnanswered(std::move(request), m_job->host, m_job->port, key);
}

QCoro::Task<> MacMigration::unlock(QString pin)
{
    // A computer that handed its place over and lost its job can only be told so: its window
    // shows the sentence instead of the bare missing job.
    if (!m_job)
        throw PairingFailure(m_retired ? handedOverText : noJobText);
    const LocalPIN record = m_env.keychain.loadPIN();
    if (record.verifier) {
        // One PBKDF2 derivation: checked off the GUI thread, counted and saved there.
        QFuture<LocalPIN> checked = record.checkAsync(pin);
        co_await checked;
    }
    setProblem(std::nullopt);
    setUnlocked(true);
    if (m_job->phase == MigrationPhase::completed)
        setStatus(arrivedText);
}

} // namespace kivora
