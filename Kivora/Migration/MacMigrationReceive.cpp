// The new computer's side of a move: reading the manifest, receiving every file in chunks,
// verifying, installing and the hand-over; then cancel and the final clean-up of either side.
#include "Kivora/Migration/MacMigration.h"
#include "Kivora/Migration/MigrationWorkOffThread.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Migration/MigrationLAN.h"
#include "KivoraCore/Migration/MigrationReplacement.h"
#include "KivoraCore/Migration/MigrationServer.h"
#include "KivoraCore/Migration/MigrationSnapshot.h"
#include "KivoraCore/Migration/OwnerOnlyDirectory.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>

#include <exception>
#include <memory>

namespace kivora {

namespace {

// One text for the three refusals in verifyFamily(): no lookup available, another account, another
// family.
const QString migrationFamilyMismatchText = QStringLiteral("请在新电脑登录与旧电脑相同的 iCloud 账户，并确认可访问原家庭。");
const QString migrationConfirmingReleaseText = QStringLiteral("正在确认旧电脑已停用原身份…");

} // namespace

QString MacMigration::stagedRoot() const
{
    // The "data" folder below this one takes the place of the live folder in install(); the
    // "settings" file beside it is applied by installSettings().
    return m_env.work + QStringLiteral("/snapshot");
}

void MacMigration::checkCancelled() const
{
    if (m_cancellation.isCancelled())
        throw OperationCancelled();
}

void MacMigration::applyLink()
{
    if (!m_job)
        throw PairingFailure(QStringLiteral("找不到本机迁移任务。"));
    const LinkTarget target = parseLink();
    // Once a snapshot has been chosen, the key may no longer change. Before that the key is not
    // compared, since a new job may have none stored. A link without a code passes, because
    // parseLink() then returns the stored key.
    if (m_job->snapshot && sessionKey() != target.key)
        throw PairingFailure(QStringLiteral("请使用同一份快照的迁移码。"));
    storeSessionKey(target.key, m_job->id);
    MigrationJob job = *m_job;
    job.host = target.host;
    job.port = target.port;
    saveJob(job);
    setAddress(endpointText(target.host, target.port));
    // Clearing the code takes it off the screen. The next parseLink() finds no code in the plain
    // endpoint either and falls back to the key just stored.
    setCode(QString());
}

QCoro::Task<QByteArray> MacMigration::request(MigrationRequest::Action action, qint64 index, qint64 offset)
{
    // Tested on every request, because the job may have ended while the caller was suspended in an
    // earlier one.
    if (!m_job)
        throw PairingFailure(QStringLiteral("迁移任务已结束。"));
    const bool block = action == MigrationRequest::Action::block;
    keepRequestNumbersAhead();
    MigrationRequest request(action, m_job->id, m_job->snapshot, index, offset,
                             block ? std::optional<qint64>(m_progress ? m_progress->bytes : 0) : std::nullopt,
                             block && m_progress ? m_progress->completedFiles : std::nullopt, m_transferAttempt);
    const QByteArray key = sessionKey();
    co_return co_await MigrationLAN::exchange(std::move(request), m_job->host, m_job->port, key);
}

// The manifest is taken by value so that the coroutine frame owns it while the two lookups are
// awaited. A manifest without a family or an installation needs no check. Otherwise both the
// account's receive code and the family found for the installation must match.
QCoro::Task<> MacMigration::verifyFamily(MigrationManifest manifest)
{
    if (!manifest.family || !manifest.installation)
        co_return;
    if (!m_env.receiveCode || !m_env.familyID)
        throw PairingFailure(migrationFamilyMismatchText);
    const QString code = co_await m_env.receiveCode();
    if (manifest.account != code)
        throw PairingFailure(migrationFamilyMismatchText);
    const std::optional<QUuid> family = co_await m_env.familyID(*manifest.installation);
    if (family != manifest.family)
        throw PairingFailure(migrationFamilyMismatchText);
}

QCoro::Task<> MacMigration::readManifest()
{
    if (!m_unlocked || !m_job || m_job->phase == MigrationPhase::sending)
        co_return;
    applyLink();
    setStatus(QStringLiteral("正在读取旧电脑快照…"));
    const QByteArray reply = co_await request(MigrationRequest::Action::inspect, 0, 0);
    const MigrationManifest received = MigrationManifest::decode(reply);
    received.validate();
    // Reading again is allowed, but only with the same result: staged files were planned from the
    // first manifest, so a changed one is refused.
    if (m_manifest && !(*m_manifest == received))
        throw PairingFailure(QStringLiteral("旧电脑的清单已变化，请重新开始迁移。"));
    // The job is tested again because the request above suspended this coroutine.
    if (!m_job)
        throw PairingFailure(QStringLiteral("迁移任务已结束。"));
    if (m_job->snapshot && *m_job->snapshot != received.id)
        throw PairingFailure(QStringLiteral("旧电脑的快照已更换，请取消后重新迁入。"));
    // The manifest is written before the job names its snapshot, so an interruption between the
    // two leaves a job that can simply read the manifest again. loadManifest() comes after both.
    AtomicFile::write(manifestFile(), reply);
    MigrationJob job = *m_job;
    job.snapshot = received.id;
    saveJob(job);
    loadManifest();
    const qint64 count = countProfiles();
    const qint64 free = freeSpace();
    m_localCount = count;
    m_available = free;
    emit measurementsChanged();
    setStatus(QStringLiteral("已连接到") + received.name);
}

QCoro::Task<> MacMigration::receive()
{
    if (!m_unlocked || !m_job || m_job->phase == MigrationPhase::sending)
        co_return;
    setPaused(false);
    setTransferAttempt(QUuid::createUuid());
    // The failure is held back so that endTransferAttempt() runs on success and on failure alike,
    // before the caller sees the exception.
    std::exception_ptr failure;
    try {
        co_await runReceive();
    } catch (...) {
        failure = std::current_exception();
    }
    endTransferAttempt();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> MacMigration::runReceive()
{
    // The rollback comes before the link is applied, and the switch below reads the phase only
    // afterwards.
    if (m_job->phase == MigrationPhase::installing)
        restoreOriginal();
    applyLink();
    if (!m_job || !m_manifest || m_job->snapshot != m_manifest->id)
        throw PairingFailure(QStringLiteral("请先读取迁移清单。"));
    // The saved phase is the point of entry and the cases fall through to the rest. A job in
    // receiving goes through all three steps, one in reserving skips the download, and one in
    // installed only has the hand-over left.
    switch (m_job->phase) {
    case MigrationPhase::receiving:
        co_await receiveFiles();
        [[fallthrough]];
    case MigrationPhase::reserving:
        co_await verifyAndInstall();
        [[fallthrough]];
    case MigrationPhase::installed:
        setStatus(migrationConfirmingReleaseText);
        co_await handOver();
        break;
    case MigrationPhase::completed:
    case MigrationPhase::sending:
    case MigrationPhase::installing:
        break;
    }
}

QCoro::Task<> MacMigration::receiveFiles()
{
    MigrationJob accepted = *m_job;
    accepted.accepted = true;
    // The acceptance is saved before the family is looked up or any file is staged.
    saveJob(accepted);
    const MigrationManifest manifest = *m_manifest;
    co_await verifyFamily(manifest);
    setStatus(QStringLiteral("正在校验已接收的数据…"));
    const QString staged = stagedRoot();
    createOwnerOnlyDirectory(staged + QStringLiteral("/data"));
    QCoro::Task<QList<qint64>> prepared = migrationWorkOffThread([manifest, staged] {
        for (const QString &directory : manifest.emptyDirectories)
            createOwnerOnlyDirectory(staged + QLatin1Char('/') + directory);
        QList<qint64> kept;
        // Each number in the plan is how many bytes of that entry are already staged and can be
        // kept; it has the same index as the entry, which fetchChunks() relies on.
        for (const MigrationEntry &entry : manifest.entries)
            kept.append(MigrationSnapshot::prepareStagedFile(entry, staged));
        return kept;
    });
    const QList<qint64> plan = co_await prepared;

    // Adds up what an earlier attempt left. Entries of 100, 50 and 80 bytes with 100, 20 and 0
    // kept give 120 bytes, one completed file, and file index 1 at offset 20, the first incomplete
    // one.
    MigrationProgress progress;
    qint64 completed = 0;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        progress.bytes += plan.at(i);
        if (plan.at(i) == manifest.entries.at(i).size)
            ++completed;
        else if (!progress.fileIndex) {
            progress.fileIndex = i;
            progress.fileOffset = plan.at(i);
        }
    }
    progress.completedFiles = completed;
    setProgress(progress);
    m_available = freeSpace();
    emit measurementsChanged();
    manifest.checkFreeSpace(m_available, progress.bytes);
    checkCancelled();
    // Measuring starts from the bytes already staged, so a resumed transfer does not count them as
    // speed. While m_throughput is set, endTransferAttempt() also takes the transfer as
    // unfinished.
    setThroughput(MigrationThroughput(progress.bytes, continuousNow()));
    setStatus(QStringLiteral("新电脑接收进度"));

    // These two live here and not in fetchChunks(), so a write still running when the fetch throws
    // can be awaited below.
    QFuture<void> appending;
    std::optional<StagedChunk> writing;
    std::exception_ptr failure;
    try {
        co_await fetchChunks(manifest, plan, appending, writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // A fetch that failed while the chunk before it was being written: that write ends
    // before anything else touches the staged files, and counts when it succeeded.
    try {
        co_await settleChunk(appending, writing);
    } catch (...) {
        // The fetch failure is the one reported; a write failure is passed on only when the fetch
        // had none.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // Cleared before the reservation, so a failure from here on is not taken for a paused transfer
    // unless the user cancelled.
    setThroughput(std::nullopt);
    checkCancelled();
    // The phase moves on only after the old computer has answered. If the request fails, the job
    // stays in receiving and the next attempt plans from the staged files again.
    co_await request(MigrationRequest::Action::reserve, 0, 0);
    MigrationProgress done = *m_progress;
    done.fileIndex.reset();
    setProgress(done);
    MigrationJob reserving = *m_job;
    reserving.phase = MigrationPhase::reserving;
    saveJob(reserving);
}

QCoro::Task<> MacMigration::fetchChunks(const MigrationManifest &manifest, const QList<qint64> &plan,
                                        QFuture<void> &appending, std::optional<StagedChunk> &writing)
{
    const QString staged = stagedRoot();
    for (qsizetype index = 0; index < plan.size(); ++index) {
        const MigrationEntry entry = manifest.entries.at(index);
        qint64 offset = plan.at(index);
        // Passes over files that are complete, and empty ones too, since 0 >= 0.
        if (offset >= entry.size)
            continue;
        checkCancelled();
        // While the last chunk of the previous file is still being written, the progress stays
        // with that file; recordStagedChunk() moves it on.
        if (!writing) {
            MigrationProgress beginning = *m_progress;
            beginning.fileIndex = index;
            beginning.fileOffset = offset;
            setProgress(beginning);
        }
        // Taken in by this file's appends one after another, never two at once.
        const auto digest = std::make_shared<MigrationSnapshot::StagedFileDigest>();
        while (offset < entry.size) {
            checkCancelled();
            // The old computer reads and seals this chunk while the one before it is written,
            // flushed and checked here.
            const QByteArray chunk = co_await request(MigrationRequest::Action::block, index, offset);
            // The previous write must have ended before the next append starts: appends to one
            // file go in order, and a failed write stops the loop before more data is put after
            // it.
            co_await settleChunk(appending, writing);
            checkCancelled();
            appending = startMigrationWork([chunk, entry, staged, offset, digest] {
                MigrationSnapshot::appendChunk(chunk, entry, staged, offset, *digest);
            });
            offset += chunk.size();
            // Describes the state after this write. A file of 250 bytes arriving in chunks of 100
            // ends at 100, 200 and 250; the third has length 50 and completes the file.
            writing = StagedChunk{index, offset, chunk.size(), offset == entry.size};
        }
    }
    // The loop settles a chunk only when the next one arrives, so the very last chunk is settled
    // here.
    co_await settleChunk(appending, writing);
}

QCoro::Task<> MacMigration::settleChunk(QFuture<void> &appending, std::optional<StagedChunk> &writing)
{
    if (!writing)
        co_return;
    const StagedChunk chunk = *writing;
    // Cleared before the wait, so a write that fails is not awaited again by the second
    // settleChunk() in receiveFiles(). The chunk is counted only after its write succeeded.
    writing.reset();
    co_await awaitMigrationWork(appending);
    recordStagedChunk(chunk);
}

void MacMigration::recordStagedChunk(const StagedChunk &chunk)
{
    MigrationProgress moved = *m_progress;
    moved.fileIndex = chunk.index;
    moved.fileOffset = chunk.end;
    // Adds the length of the chunk, not its end, because bytes covers all files while fileOffset
    // covers just this one.
    moved.bytes += chunk.length;
    if (chunk.completesFile)
        moved.completedFiles = moved.completedFiles.value_or(0) + 1;
    setProgress(moved);
    if (m_throughput) {
        MigrationThroughput throughput = *m_throughput;
        throughput.record(moved.bytes, continuousNow());
        setThroughput(throughput);
    }
}

QCoro::Task<> MacMigration::verifyAndInstall()
{
    const MigrationManifest manifest = *m_manifest;
    // Checked again here because a job resumed in reserving comes straight to this step without
    // passing receiveFiles().
    co_await verifyFamily(manifest);
    setStatus(QStringLiteral("正在校验整份快照…"));
    const QString stagedData = stagedRoot();
    std::exception_ptr verifyFailure;
    try {
        QCoro::Task<> verified =
            migrationWorkOffThread([manifest, stagedData] { MigrationSnapshot::verifyStaged(manifest, stagedData); });
        co_await verified;
    } catch (...) {
        verifyFailure = std::current_exception();
    }
    if (verifyFailure) {
        MigrationJob back = *m_job;
        // A snapshot that fails verification sends the job back to receiving, so the next attempt
        // examines the staged files afresh and fetches what cannot be kept.
        back.phase = MigrationPhase::receiving;
        saveJob(back);
        std::rethrow_exception(verifyFailure);
    }
    install(manifest);
}

void MacMigration::install(const MigrationManifest &manifest)
{
    setStatus(QStringLiteral("正在交接并替换本机数据…"));
    const QByteArray key = sessionKey();
    // The present settings are sealed into the work folder before anything is replaced, so the
    // rollback has something to return to.
    AtomicFile::write(m_env.work + QStringLiteral("/original.settings"), sealedSettings(false, key));
    MigrationJob installing = *m_job;
    installing.hadData = QFileInfo::exists(m_env.live);
    // Saved before the swap: if the process dies in the middle, prepare() finds this phase and
    // restores the original. hadData records whether there was a live folder to put back.
    installing.phase = MigrationPhase::installing;
    saveJob(installing);
    const MigrationReplacement replacement{m_env.live, stagedRoot() + QStringLiteral("/data"),
                                           m_env.work + QStringLiteral("/original-data")};
    try {
        // The settings are applied inside the swap, and the installed phase is saved within the
        // same try block. A failure in any of these steps therefore rolls back the data as well.
        replacement.swap(installing.hadData, [&] { installSettings(manifest, key); });
        MigrationJob installed = *m_job;
        installed.phase = MigrationPhase::installed;
        saveJob(installed);
    } catch (const std::exception &) {
        // Kept before restoreOriginal(), so the caller gets the cause of the failed install. If
        // the rollback itself throws, that exception replaces it.
        const std::exception_ptr first = std::current_exception();
        restoreOriginal();
        std::rethrow_exception(first);
    }
    setStatus(migrationConfirmingReleaseText);
}

void MacMigration::installSettings(const MigrationManifest &manifest, const QByteArray &key)
{
    // Only manifests up to version 5 need this step. It works on the live folder, not on the
    // staged copy.
    if (manifest.version <= 5)
        MigrationSnapshot::removeClockRows(manifest, m_env.live);
    applySettingsFile(stagedRoot() + QStringLiteral("/settings"), key, QStringLiteral("settings"));
}

QCoro::Task<> MacMigration::handOver()
{
    co_await verifyFamily(*m_manifest);
    // The release is confirmed before the job is marked completed. If the answer is lost, the
    // phase stays installed and the next receive() repeats just this hand-over.
    co_await request(MigrationRequest::Action::release, 0, 0);
    MigrationJob completed = *m_job;
    completed.phase = MigrationPhase::completed;
    saveJob(completed);
    setStatus(QStringLiteral("迁移完成。请使用旧电脑的家长 PIN 进入 Kivora。"));
    try {
        co_await request(MigrationRequest::Action::finished, 0, 0);
    } catch (const std::exception &) {
        // The old computer may already have stopped its service after an earlier `finished`.
    }
}

void MacMigration::endTransferAttempt()
{
    // A throughput still set means that receiveFiles() was left in mid-transfer, since its normal
    // path clears it. The pause is saved and announced before the throughput and the attempt are
    // cleared.
    if (m_cancellation.isCancelled() || m_throughput) {
        setPaused(true);
        savePausedProgress();
        notifyPause();
    }
    setThroughput(std::nullopt);
    setTransferAttempt(std::nullopt);
}

// MARK: Cancel and clean-up

QCoro::Task<> MacMigration::cancel()
{
    if (!m_unlocked || !m_job || !canCancel())
        co_return;
    // While receiving, a failed withdrawal does not prevent the cancel. In reserving the old
    // computer holds a reservation, so a failure there is thrown before finish() and the job
    // remains. Other phases send nothing.
    if (m_job->phase == MigrationPhase::receiving && m_job->snapshot) {
        try {
            co_await request(MigrationRequest::Action::withdraw, 0, 0);
        } catch (const std::exception &) {
            // The old computer holds no reservation for this job: it is released anyway.
        }
    } else if (m_job->phase == MigrationPhase::reserving) {
        co_await request(MigrationRequest::Action::withdraw, 0, 0);
    }
    finish();
}

void MacMigration::finish()
{
    if (!m_unlocked || !m_job || !(canCancel() || isCompleted()))
        return;
    // The server stops before the folder is moved, so it no longer serves from a path that is
    // about to vanish.
    m_server->stop();
    setReadyPort(std::nullopt);
    const QString cleanup = QFileInfo(m_env.work).absolutePath() + QStringLiteral("/Kivora-Migration-Cleanup-")
        + uuidText(m_job->id);
    // The whole work folder is renamed in one step before it is deleted. A deletion that stops
    // halfway thus leaves remains only under the clean-up name, not a damaged work folder. EIO
    // stands in when the system gave no error number.
    if (!QDir().rename(m_env.work, cleanup))
        throw FileError::fromErrno(QStringLiteral("Move"), m_env.work, errno ? errno : EIO);
    try {
        removeIfPresent(cleanup);
        removeSessionKey(m_job->id);
    } catch (const std::exception &failure) {
        // Leftover files or a leftover key are only reported. The move itself has ended, so the
        // restart still follows.
        setProblem(QStringLiteral("迁移已结束，清理暂存资料失败：") + QString::fromUtf8(failure.what()));
    }
    relaunch();
}

} // namespace kivora
