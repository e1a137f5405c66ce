// The old computer's side of a move: the snapshot, the server and the answers to the new
// computer's requests, which move the hand-over from sending to archived.
#include "Kivora/Migration/MacMigration.h"
#include "Kivora/Migration/MigrationWorkOffThread.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Migration/MigrationServer.h"
#include "KivoraCore/Migration/PropertyList.h"
#include "KivoraCore/Migration/MigrationSnapshot.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Files/AtomicFile.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace kivora {

namespace {

const QString installationDefaultsKey = QStringLiteral("familyPairingInstallation");

// Accepts just the 36-character form with dashes. The same identifier in braces has 38 characters
// and counts as absent, and so does the null UUID, which `fromString` also returns for text it
// cannot parse.
std::optional<QUuid> migrationInstallationOf(const std::optional<QString> &text)
{
    if (!text || text->size() != 36 || QUuid::fromString(*text).isNull())
        return std::nullopt;
    return QUuid::fromString(*text);
}

// The inner max keeps the upper bound from falling below 0, because `std::clamp` is undefined when
// its bounds are reversed. A value of 12 with an upper bound of 10 gives 10; 5 with an upper bound
// of -1 gives 0.
qint64 clampedMigrationCount(qint64 value, qint64 upper)
{
    return std::clamp<qint64>(value, 0, std::max<qint64>(upper, 0));
}

/// After the hand-over was archived: removes the served snapshot off the GUI thread, so
/// neither the last reply nor the window waits for it (an archived hand-over serves no more
/// chunks), and stops the server one second later, so that reply leaves. A snapshot that
/// cannot be removed is left to the final clean-up, which removes the whole work folder.
QCoro::Task<> endServiceSoon(QPointer<MacMigration> migration, QString snapshot)
{
    // The lambda holds its own copy of the path, so the removal does not depend on the controller,
    // which may be destroyed before it ends.
    QFuture<void> removal = startMigrationWork([snapshot] { MacMigration::removeIfPresent(snapshot); });
    co_await QCoro::sleepFor(std::chrono::seconds(1));
    if (migration)
        migration->stopService();
    try {
        // A failed removal surfaces here, after the server was stopped, so it cannot keep the
        // service running.
        co_await awaitMigrationWork(removal);
    } catch (const std::exception &) {
        // Left to the final clean-up.
    }
}

} // namespace

// Chunk samples and the window's estimates both take their time here. Samples timed by one clock
// and estimated by another would give meaningless rates.
MigrationThroughput::Instant MacMigration::continuousNow()
{
    return std::chrono::duration_cast<MigrationThroughput::Instant>(
        std::chrono::duration<double>(Clock::current().continuousTime()));
}

qint64 MacMigration::countProfiles() const
{
    const QString profilesFile = m_env.live + QStringLiteral("/profiles.json");
    if (!QFileInfo::exists(profilesFile))
        return 0;
    const QJsonValue parsed = Json::parse(AtomicFile::read(profilesFile));
    if (!parsed.isArray())
        throw DecodingError(QString(), QStringLiteral("Expected to decode Array but found a dictionary instead."));
    const QJsonArray profiles = parsed.toArray();
    // The decoded profiles are dropped: the loop is there so that an entry which fails to decode
    // ends `startService` before a snapshot is made.
    for (const QJsonValue &profile : profiles)
        ChildProfile::fromJson(profile);
    return profiles.size();
}

// Leaves the paused flag and the saved progress alone, unlike `pauseService`.
void MacMigration::stopService()
{
    m_server->stop();
    setReadyPort(std::nullopt);
}

bool MacMigration::serviceListening() const
{
    return m_server->isListening();
}

// Makes the snapshot and its manifest if none is loaded, then starts the server with the session
// key. Failures before the server starts leave through the task; later ones arrive in
// `serviceFailed`.
QCoro::Task<> MacMigration::startService()
{
    if (!m_job || !m_unlocked || !canStartService())
        co_return;
    setPaused(false);
    const QByteArray key = sessionKey();
    // A loaded manifest is served again as it is, so file indexes and offsets the new computer
    // already used keep their meaning. Once the hand-over has left `sending`, a lost manifest is
    // an error, because a new snapshot could differ from what was already transferred.
    if (!m_manifest) {
        if (m_job->handoff.phase != MigrationHandoff::Phase::sending)
            throw PairingFailure(QStringLiteral("原迁移清单不可用。"));
        setStatus(QStringLiteral("正在准备一致性快照…"));
        MigrationSnapshot::Source source;
        source.id = m_job->id;
        source.profiles = countProfiles();
        source.installation = migrationInstallationOf(m_env.defaults->optionalString(installationDefaultsKey));
        const bool hint = m_job->familyHint;
        if (source.installation && m_env.familyID) {
            try {
                source.family = co_await m_env.familyID(*source.installation);
            } catch (const std::exception &) {
                // With the family hint set, a failed lookup ends the start. Without it the
                // snapshot goes on with no family, and the receive code is then not requested
                // either.
                if (hint)
                    throw;
            }
        }
        if (source.family && m_env.receiveCode) {
            try {
                source.account = co_await m_env.receiveCode();
            } catch (const std::exception &) {
                if (hint)
                    throw;
            }
        }
        // Catches the cases that raise no exception above: no usable installation identifier, no
        // lookup function, or a lookup that found no family.
        if (hint && !source.family)
            throw PairingFailure(QStringLiteral("请联网并确认旧电脑的家庭配对后重试。"));
        const QByteArray settings = sealedSettings(true, key);
        const QString hostName = QHostInfo::localHostName();
        source.name = hostName.isEmpty() ? QStringLiteral("旧电脑") : hostName;
        const QString snapshotRoot = m_env.work + QStringLiteral("/snapshot");
        // The manifest is written after the walk, so a run that ended in between leaves a snapshot
        // folder without one. It is cleared before the walk fills the folder again.
        removeIfPresent(snapshotRoot);
        QCoro::Task<MigrationManifest> walked =
            migrationWorkOffThread([live = m_env.live, snapshotRoot, settings, source] {
                return MigrationSnapshot::walk(live, snapshotRoot, settings, source);
            });
        const MigrationManifest manifest = co_await walked;
        // Written after the whole walk succeeded, so a manifest on disk stands for a finished
        // snapshot.
        AtomicFile::write(manifestFile(), manifest.encoded());
        loadManifest();
    }
    // The event loop ran during the waits above, so the job checked at the start may be gone by
    // now.
    if (!m_job)
        co_return;
    MigrationJob job = *m_job;
    job.snapshot = m_manifest ? std::optional<QUuid>(m_manifest->id) : std::nullopt;
    saveJob(job);
    QPointer<MacMigration> self(this);
    // The stored port is asked for again so that the address the new computer holds can stay
    // valid. The callbacks hold a guarded pointer because they may run after the controller is
    // gone; the request handler then throws, since it has no answer to return.
    m_server->start(
        key, job.port,
        [self, key](quint16 port) {
            if (self)
                self->serviceReady(port, key);
        },
        [self](const QString &description) {
            if (self)
                self->serviceFailed(description);
        },
        [self](const MigrationRequest &request) -> QByteArray {
            if (!self)
                throw PairingFailure(QStringLiteral("迁移任务不可用。"));
            return self->handleRequest(request);
        });
}

void MacMigration::serviceReady(quint16 port, const QByteArray &key)
{
    if (!m_job)
        return;
    MigrationJob job = *m_job;
    job.port = port;
    // The port is saved before the code and the port are published. If the save fails, the server
    // stops and the window never shows a service whose port the job does not hold.
    try {
        saveJob(job);
    } catch (const std::exception &failure) {
        m_server->stop();
        setProblem(QString::fromUtf8(failure.what()));
        return;
    }
    setServiceCode(QString::fromLatin1(key.toHex()));
    setReadyPort(port);
    setStatus(handedOver() ? QStringLiteral("等待新电脑确认交接。") : QStringLiteral("服务已开启，等待新电脑连接。"));
}

void MacMigration::serviceFailed(const QString &description)
{
    setThroughput(std::nullopt);
    setReadyPort(std::nullopt);
    setProblem(description);
    if (!m_job)
        return;
    MigrationJob job = *m_job;
    // Forgets the port, since it may be the reason for the failure: asking for one that another
    // program holds would fail again. Port 0 conventionally lets the system choose.
    job.port = 0;
    try {
        saveJob(job);
    } catch (const std::exception &) {
        // The next start asks for the old port again, which is all this loses.
    }
}

void MacMigration::pauseService()
{
    if (!m_unlocked)
        return;
    m_server->stop();
    setPaused(true);
    setThroughput(std::nullopt);
    // Saves the whole job, so the last chunk sequence that `handleRequest` kept in memory reaches
    // the disk too. Without any progress nothing is written here.
    savePausedProgress();
    setReadyPort(std::nullopt);
    setStatus(QStringLiteral("服务已暂停。重新开启后，新电脑可继续同一任务。"));
}

// Checks the request against the hand-over, records the resulting state, then acts and answers.
// Except for chunks, a changed state is saved first, so a failed save means that no normal answer
// is returned for it.
QByteArray MacMigration::handleRequest(const MigrationRequest &request)
{
    if (!m_job || !m_manifest)
        throw PairingFailure(QStringLiteral("迁移任务不可用。"));
    const MigrationHandoff next = m_job->handoff.checkTransition(request, m_manifest->id);
    if (next.phase == MigrationHandoff::Phase::retired && !m_retired)
        markRetired();
    if (next != m_job->handoff && request.action() == MigrationRequest::Action::block) {
        // A chunk request moves only the peer's last sequence. It is kept in memory and goes
        // to disk with the job's next save (a pause, `reserve`, the service's port) instead of
        // one synchronous write per chunk: a chunk request replayed after a crash that lost
        // it can only fetch a chunk sealed for the key holder and move the mirrored progress.
        m_job->handoff = next;
    } else if (next != m_job->handoff) {
        MigrationJob job = *m_job;
        job.handoff = next;
        // Dropped in the same save as the new state, so a restart cannot find the withdrawn
        // transfer's progress.
        if (request.action() == MigrationRequest::Action::withdraw)
            job.pausedProgress.reset();
        saveJob(job);
    }
    const qint64 entryCount = m_manifest->entries.size();
    switch (request.action()) {
    case MigrationRequest::Action::inspect:
        return m_manifest->encoded();
    case MigrationRequest::Action::block: {
        // The index comes from the request and is used as a position below. With 3 entries, 0 to 2
        // pass; -1 and 3 are refused.
        if (request.index() < 0 || request.index() >= entryCount)
            throw PairingFailure(QStringLiteral("无效的文件序号。"));
        const QByteArray chunk = MigrationLAN::Server::readChunk(m_manifest->entries.at(request.index()),
                                                                 m_env.work + QStringLiteral("/snapshot"), request.offset());
        // Called after the read, so a chunk that could not be read does not move the displayed
        // progress.
        showServedChunk(request);
        return chunk;
    }
    case MigrationRequest::Action::pause:
        showPause(request);
        return {};
    case MigrationRequest::Action::reserve:
        setThroughput(std::nullopt);
        setPaused(false);
        // Shows everything as transferred; the two empty values mean that no single file is
        // current any more.
        setProgress(MigrationProgress{m_totalBytes, entryCount, std::nullopt, std::nullopt});
        setStatus(QStringLiteral("新电脑正在校验并替换数据。"));
        return {};
    case MigrationRequest::Action::withdraw:
        setThroughput(std::nullopt);
        // With no attempt stored, a late pause notice from the withdrawn transfer no longer
        // matches in `showPause`.
        setTransferAttempt(std::nullopt);
        setPaused(false);
        setProgress(std::nullopt);
        setStatus(QStringLiteral("已取消接收，等待新的连接。"));
        return {};
    case MigrationRequest::Action::release:
        setStatus(QStringLiteral("已迁移，原家庭身份已停用。"));
        return {};
    case MigrationRequest::Action::finished:
        setStatus(QStringLiteral("迁移完成，原始资料保存在这台电脑。"));
        // The running server was given its key at the start, and `endServiceSoon` leaves it a
        // second to send this last reply.
        removeSessionKey(m_job->id);
        [[maybe_unused]] QCoro::Task<> unawaited =
            endServiceSoon(QPointer<MacMigration>(this), m_env.work + QStringLiteral("/snapshot"));
        return {};
    }
    return {};
}

void MacMigration::markRetired()
{
    // Written before the job records the retirement: this computer never again acts for the
    // family, even when its work folder is lost.
    m_env.keychain.write(uuidText(m_job->id).toUtf8(), retiredAccount);
    m_retired = true;
}

void MacMigration::showServedChunk(const MigrationRequest &request)
{
    // The peer's own count wins. Otherwise the file's start is added to the offset: a start of
    // 5000 and an offset of 1000 give 6000, without the chunk just served.
    const qint64 received = request.receivedBytes().value_or(m_starts.value(request.index()) + request.offset());
    // A chunk of the paused attempt can still arrive after the pause; it must not make the window
    // look active again. A different attempt does end the pause.
    if (m_isPaused && m_transferAttempt == request.transferAttempt())
        return;
    setPaused(false);
    // Must compare before the new attempt is stored below. Starting the measurement afresh keeps
    // the gap between two attempts out of the rate.
    if (m_transferAttempt != request.transferAttempt())
        setThroughput(std::nullopt);
    setTransferAttempt(request.transferAttempt());
    MigrationProgress progress;
    progress.bytes = clampedMigrationCount(received, m_totalBytes);
    if (request.completedFiles())
        progress.completedFiles = clampedMigrationCount(*request.completedFiles(), m_manifest->entries.size());
    progress.fileIndex = request.index();
    progress.fileOffset = request.offset();
    setProgress(progress);
    if (!m_throughput) {
        // The first sample is a starting point, so bytes received in an earlier attempt do not
        // count as speed.
        setThroughput(MigrationThroughput(progress.bytes, continuousNow()));
    } else {
        MigrationThroughput throughput = *m_throughput;
        throughput.record(progress.bytes, continuousNow());
        setThroughput(throughput);
    }
    setStatus(QStringLiteral("旧电脑传输进度"));
}

void MacMigration::showPause(const MigrationRequest &request)
{
    // A notice without an attempt is ignored even when none is stored, and so is one from another
    // attempt or one that arrives after the sending phase.
    if (!request.transferAttempt() || request.transferAttempt() != m_transferAttempt
        || m_job->handoff.phase != MigrationHandoff::Phase::sending)
        return;
    if (m_progress) {
        MigrationProgress progress = *m_progress;
        if (request.receivedBytes())
            progress.bytes = clampedMigrationCount(*request.receivedBytes(), m_totalBytes);
        if (request.completedFiles()) {
            const qint64 count = m_manifest->entries.size();
            progress.completedFiles = clampedMigrationCount(*request.completedFiles(), count);
            // `notifyPause` sends -1 when it knows no current file; such an index clears the file
            // shown.
            const bool inRange = request.index() >= 0 && request.index() < count;
            if (!inRange) {
                progress.fileIndex.reset();
                progress.fileOffset.reset();
            } else {
                // Within one file the offset never moves back, and it stops at the file's size.
                // With 3000 shown in a file of 5000 bytes, a request for 1000 keeps 3000 and one
                // for 9000 gives 5000. Another file starts from a base of 0.
                const qint64 base = progress.fileIndex == request.index() ? progress.fileOffset.value_or(0) : 0;
                progress.fileIndex = request.index();
                progress.fileOffset =
                    std::min(std::max(request.offset(), base), m_manifest->entries.at(request.index()).size);
            }
        }
        setProgress(progress);
    }
    setThroughput(std::nullopt);
    setPaused(true);
    // Comes after the progress was updated, so the job stores the numbers of this notice.
    savePausedProgress();
    setStatus(QStringLiteral("已暂停"));
}

} // namespace kivora
