/*
 * Keeps the state of a move between two computers, on disk and for the window. Creation looks for
 * the retirement mark and the session file, which decide maintenance, and restores address, pause
 * and status from the kept job. After that, saveJob and loadManifest finish their file work before
 * they touch a member, and setters announce changes that forwardChangesToView repeats as
 * viewChanged. startTask admits one operation at a time, and runTask turns a pause into a status
 * and a failure into a problem.
 */
#include "Kivora/Migration/MacMigration.h"
#include "Kivora/Migration/MigrationFailureText.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Migration/MigrationServer.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileLock.h"

#include <QDebug>
#include <QFileInfo>
#include <QQmlEngine>

#include <exception>

namespace kivora {

namespace {

/// Whether the keychain holds the mark of a computer that handed over its place. A keychain
/// that cannot be read counts as no mark: the program must not lock itself up for good
/// because a keyring was locked at its start.
bool readRetirementMark(const MigrationSettings::Keychain &keychain)
{
    if (!keychain.read)
        return false;
    try {
        return keychain.read(MacMigration::retiredAccount).has_value();
    } catch (const std::exception &failure) {
        qWarning().noquote() << "Retirement mark not readable:" << failure.what();
        return false;
    }
}

/// Whether `job` is as its beginning made it: no snapshot served or read, no old computer's
/// address, no hand-over request, no transfer paused.
bool notYetStarted(const MigrationJob &job)
{
    // Either role's first phase is not enough, since work may already be behind it: a receiving
    // job that knows a host counts as started.
    const bool firstPhase = job.phase == MigrationPhase::sending || job.phase == MigrationPhase::receiving;
    return firstPhase && !job.snapshot && job.handoff == MigrationHandoff{} && job.host.isEmpty() && !job.accepted
        && !job.pausedProgress;
}

/// Starts `task` without awaiting it: it runs on the event loop and ends by itself.
void startMigrationTaskUnawaited(QCoro::Task<> &&task)
{
    // The handle dies when this function returns, but a QCoro coroutine that is still suspended
    // keeps its own frame and runs on to its end.
    [[maybe_unused]] QCoro::Task<> running = std::move(task);
}

} // namespace

MacMigration &MacMigration::shared()
{
    // Built at the first call and never deleted, so its destructor cannot run after the
    // application object is gone.
    static MacMigration *migration = new MacMigration(Environment::standard());
    return *migration;
}

MacMigration *MacMigration::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine takes ownership of what a singleton factory returns unless told otherwise,
    // and would delete the object that shared() goes on handing out.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

MacMigration::MacMigration(bool maintenance, QObject *parent)
    : QObject(parent)
    , m_maintenance(maintenance)
    , m_server(std::make_unique<MigrationLAN::Server>())
{
    forwardChangesToView();
    followClocks();
}

MacMigration::MacMigration(Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_server(std::make_unique<MigrationLAN::Server>())
{
    forwardChangesToView();
    followClocks();
    // An isolated environment stops before keychain and files, so maintenance stays false and no
    // job is loaded.
    if (m_env.isolated)
        return;
    m_retired = readRetirementMark(m_env.keychain);
    // Either one is enough. The mark still counts when the work folder is gone, and a session file
    // counts by existing, even if it then fails to decode.
    m_maintenance = QFileInfo::exists(sessionFile()) || m_retired;
    if (QFileInfo::exists(sessionFile()))
        loadAtCreation();
    else if (m_retired)
        m_status = handedOverText;
}

MacMigration::~MacMigration() = default;

void MacMigration::forwardChangesToView()
{
    // A property notified by viewChanged refreshes only if the signal of the state it reads stands
    // in this list. The signals must share one signature, because the list deduces a single
    // pointer type.
    for (auto change : {&MacMigration::restartingChanged, &MacMigration::unlockedChanged, &MacMigration::busyChanged,
                        &MacMigration::problemChanged, &MacMigration::statusChanged, &MacMigration::pausedChanged,
                        &MacMigration::jobChanged, &MacMigration::manifestChanged, &MacMigration::progressChanged,
                        &MacMigration::throughputChanged, &MacMigration::transferAttemptChanged,
                        &MacMigration::serviceChanged, &MacMigration::measurementsChanged})
        connect(this, change, this, &MacMigration::viewChanged);
}

QString MacMigration::sessionFile() const
{
    return m_env.work + QStringLiteral("/session.plist");
}

QString MacMigration::manifestFile() const
{
    return m_env.work + QStringLiteral("/manifest.plist");
}

void MacMigration::loadAtCreation()
{
    // An unreadable job leaves m_job empty and a problem set, while maintenance stays on. An
    // unreadable manifest keeps the job but ends the restore before address, pause and status.
    try {
        m_job = MigrationJob::decode(AtomicFile::read(sessionFile()));
        // Must come before this run numbers a request, so that its numbers go on above those the
        // last run kept.
        MigrationRequest::continueAfter(m_job->requestSequence);
    } catch (const std::exception &failure) {
        m_problem = migrationFailureText(failure, false);
        return;
    }
    if (QFileInfo::exists(manifestFile())) {
        try {
            // Needs m_job in place: without a job, loadManifest clears the progress instead of
            // deriving it.
            loadManifest();
        } catch (const std::exception &failure) {
            m_problem = migrationFailureText(failure, false);
            return;
        }
    }
    if (!m_job->host.isEmpty())
        m_address = endpointText(m_job->host, m_job->port);
    // The new computer counts as paused once its job was accepted, the old one only if a paused
    // progress was kept.
    m_isPaused = (m_job->phase == MigrationPhase::receiving && m_job->accepted)
        || (isSender() && m_job->handoff.phase == MigrationHandoff::Phase::sending && m_job->pausedProgress);
    // A job that has not yet been started has nothing kept: the window says it waits for
    // the connection.
    if (handedOver())
        m_status = handedOverText;
    else if (!notYetStarted(*m_job))
        m_status = keptText;
}

// MARK: Job and manifest

void MacMigration::saveJob(const MigrationJob &job)
{
    MigrationJob stored = job;
    // The kept number never falls behind the requests made: a copy of the job holding 300 is
    // stored with 420 if 420 was the last number given out.
    stored.requestSequence = std::max(job.requestSequence, MigrationRequest::lastSequence());
    AtomicFile::write(sessionFile(), stored.encoded());
    m_job = stored;
    emit jobChanged();
}

void MacMigration::keepRequestNumbersAhead()
{
    // One write of the job per this many requests (a chunk is a request).
    constexpr qint64 requestNumberBlock = 256;
    // Still inside the reserved block. With 1000 both kept and last used, 1256 is written, and the
    // next write waits until request 1256 has been numbered. After a kill, the unused numbers are
    // skipped.
    if (!m_job || MigrationRequest::lastSequence() < m_job->requestSequence)
        return;
    MigrationJob job = *m_job;
    job.requestSequence = MigrationRequest::lastSequence() + requestNumberBlock;
    saveJob(job);
}

void MacMigration::loadManifest()
{
    MigrationManifest loaded = MigrationManifest::decode(AtomicFile::read(manifestFile()));
    loaded.validate();
    QList<qint64> starts;
    qint64 sum = 0;
    // Each start is the sum of the sizes before it, which places a file within the whole transfer:
    // sizes 10, 0 and 5 give starts 0, 10, 10 and a total of 15.
    for (const MigrationEntry &entry : std::as_const(loaded.entries)) {
        starts.append(sum);
        sum += entry.size;
    }
    m_manifest = std::move(loaded);
    m_starts = std::move(starts);
    m_totalBytes = sum;
    emit manifestChanged();
    // Beyond the transfer, all bytes and files count as moved and no file is current. During it,
    // the progress is what the last pause kept, which may be nothing.
    if (!m_job) {
        setProgress(std::nullopt);
    } else if ((m_job->phase != MigrationPhase::sending && m_job->phase != MigrationPhase::receiving)
               || m_job->handoff.phase != MigrationHandoff::Phase::sending) {
        setProgress(MigrationProgress{m_totalBytes, m_manifest->entries.size(), std::nullopt, std::nullopt});
    } else {
        setProgress(m_job->pausedProgress);
    }
}

// MARK: The background task

void MacMigration::startTask(std::function<QCoro::Task<>()> operation)
{
    if (m_busy || m_restarting)
        return;
    // A new token for each task, so that the pause of an earlier one cannot cancel this one.
    m_cancellation = CancellationToken();
    // Must precede the start: the coroutine runs at once up to its first suspension and may even
    // finish there, and a later setBusy(true) would then leave the controller busy for good.
    setBusy(true);
    setProblem(std::nullopt);
    startMigrationTaskUnawaited(runTask(std::move(operation)));
}

// Takes the operation by value, so the coroutine's frame holds the callable and a lambda's
// captures until it ends; a reference would dangle once startTask returned.
QCoro::Task<> MacMigration::runTask(std::function<QCoro::Task<>()> operation)
{
    const CancellationToken cancellation = m_cancellation;
    try {
        co_await operation();
    } catch (const OperationCancelled &) {
        setStatus(pausedText);
    } catch (const std::exception &failure) {
        // Cancelling can surface as some other failure, such as a request that breaks off. That
        // still reads as a pause, not as a problem.
        if (cancellation.isCancelled())
            setStatus(pausedText);
        else
            setProblem(migrationFailureText(failure, isSender()));
    }
    setBusy(false);
}

// MARK: Derived conditions

bool MacMigration::isSender() const
{
    return m_job && m_job->phase == MigrationPhase::sending;
}

bool MacMigration::handedOver() const
{
    return m_job
        && (m_job->handoff.phase == MigrationHandoff::Phase::retired
            || m_job->handoff.phase == MigrationHandoff::Phase::archived);
}

bool MacMigration::isCompleted() const
{
    return m_job && m_job->phase == MigrationPhase::completed;
}

bool MacMigration::isFinished() const
{
    // A job whose hand-over is retired but not yet archived is handed over without being finished.
    return isCompleted() || (m_job && m_job->handoff.phase == MigrationHandoff::Phase::archived);
}

bool MacMigration::canCancel() const
{
    if (!m_job)
        return false;
    // The old computer can cancel only while its hand-over is still at sending; the new one can
    // while receiving or reserving.
    return (isSender() && m_job->handoff.phase == MigrationHandoff::Phase::sending)
        || m_job->phase == MigrationPhase::receiving || m_job->phase == MigrationPhase::reserving;
}

bool MacMigration::isTransferring() const
{
    // Being busy is not enough, as reading the manifest is a background task too; a measured
    // throughput marks the transfer itself.
    return m_busy && m_job && m_job->phase == MigrationPhase::receiving && m_throughput && !m_isPaused;
}

bool MacMigration::canStartService() const
{
    // isSender() is false without a job, so it must stand first to guard the access to m_job.
    return isSender() && m_job->handoff.phase != MigrationHandoff::Phase::archived && !m_readyPort;
}

std::optional<MacMigration::CurrentFile> MacMigration::currentFile() const
{
    if (!m_manifest || !m_progress || !m_progress->fileIndex)
        return std::nullopt;
    const qint64 index = *m_progress->fileIndex;
    // The index can come from the progress kept in the job file, so it is checked against the
    // manifest before at(), which requires a valid position.
    if (index < 0 || index >= m_manifest->entries.size())
        return std::nullopt;
    const MigrationEntry &entry = m_manifest->entries.at(index);
    return CurrentFile{entry.path, m_progress->fileOffset, entry.size};
}

QString MacMigration::endpointText(const QString &host, quint16 port)
{
    // Without brackets the port would merge with an IPv6 host: "a::b" and 80 would read as
    // "a::b:80", itself a valid address. A host already in brackets stays as it is.
    const bool bracket = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    return (bracket ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') + QString::number(port);
}

// MARK: Observable state

void MacMigration::setRestarting(bool restarting)
{
    if (restarting == m_restarting)
        return;
    m_restarting = restarting;
    emit restartingChanged();
}

void MacMigration::setUnlocked(bool unlocked)
{
    if (unlocked == m_unlocked)
        return;
    m_unlocked = unlocked;
    emit unlockedChanged();
}

void MacMigration::setAddress(const QString &address)
{
    // Ignoring an equal value also ends the loop when a text field writes back what addressChanged
    // has just given it.
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
}

void MacMigration::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged();
}

void MacMigration::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void MacMigration::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void MacMigration::setPaused(bool paused)
{
    if (paused == m_isPaused)
        return;
    m_isPaused = paused;
    emit pausedChanged();
}

void MacMigration::setProgress(const std::optional<MigrationProgress> &progress)
{
    // Emits on each call, even for an equal value, unlike the setters that compare first.
    m_progress = progress;
    emit progressChanged();
}

void MacMigration::setThroughput(const std::optional<MigrationThroughput> &throughput)
{
    m_throughput = throughput;
    emit throughputChanged();
}

void MacMigration::setTransferAttempt(const std::optional<QUuid> &attempt)
{
    if (attempt == m_transferAttempt)
        return;
    m_transferAttempt = attempt;
    emit transferAttemptChanged();
}

void MacMigration::setReadyPort(const std::optional<quint16> &port)
{
    if (port == m_readyPort)
        return;
    m_readyPort = port;
    // The port and the code share this signal, so a listener can run between the two setters and
    // see one new value beside one old one.
    emit serviceChanged();
}

void MacMigration::setServiceCode(const std::optional<QString> &code)
{
    if (code == m_serviceCode)
        return;
    m_serviceCode = code;
    emit serviceChanged();
}

void MacMigration::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

} // namespace kivora
