// The launch in maintenance (waiting for the predecessor, the maintenance lock, the
// rollback of an interrupted install) and the start of a job with its key and link.
#include "Kivora/Migration/MacMigration.h"

#include "Kivora/Pairing/MacPairing.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Migration/OwnerOnlyDirectory.h"
#include "KivoraCore/Migration/PropertyList.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/FileLock.h"
#include "KivoraPlatform/Network/LocalNetworkInterfaces.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/SystemInfo/ProcessState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QCoroTimer>

#include <cctype>
#include <chrono>
#include <limits>

#include <unistd.h>

namespace kivora {

namespace {

/// The executable `pid` runs, or nothing when there is no such process.
std::optional<QString> executableOf(qint64 pid)
{
    // Both tests are needed: a process without an executable still has this link entry, though it
    // leads nowhere. Such a process yields an empty string, while a missing process yields
    // nothing.
    const QFileInfo link(QStringLiteral("/proc/%1/exe").arg(pid));
    if (!link.exists() && !link.isSymLink())
        return std::nullopt;
    return link.symLinkTarget();
}

/// Whether the process `pid` is on its way out: it has not yet ended, but it has given up
/// its executable, which a process does before it closes its files.
bool isEnding(qint64 pid)
{
    // A link with no target and a missing link count alike here, so hasEnded() must rule out the
    // finished process first.
    return !ProcessState::hasEnded(pid) && executableOf(pid).value_or(QString()).isEmpty();
}

// Whether this computer belongs to a family. A stored current family key settles it; otherwise one
// profile that has a family and is available is enough.
bool familyConnectionOfThisComputer()
{
    if (UserDefaults::standard().optionalString(MacActivityLog::currentFamilyKey))
        return true;
    for (const ChildProfile &profile : ChildSession::shared().profiles()) {
        if (profile.family && profile.available)
            return true;
    }
    return false;
}

/// A family lookup of its own: a new pairing service on the cloud container of the settings.
struct MigrationCloudLookup {
    std::unique_ptr<CloudContainer> container = CloudContainer::fromSettings(UserDefaults::standard());
    // Built from *container, so container has to stay declared above it: members are initialised
    // in declaration order and destroyed in reverse.
    FamilyPairing pairing{*container, UserDefaults::standard()};
};

QCoro::Task<QString> receiveCodeOfThisAccount()
{
    // The lookup is a local of the coroutine, so the container and the pairing service live in its
    // frame until the awaited answer has arrived.
    const auto lookup = std::make_shared<MigrationCloudLookup>();
    co_return co_await lookup->pairing.receiveCode();
}

QCoro::Task<std::optional<QUuid>> familyOfInstallation(QUuid installation)
{
    const auto lookup = std::make_shared<MigrationCloudLookup>();
    co_return co_await lookup->pairing.familyID(installation);
}

} // namespace

MacMigration::Environment MacMigration::Environment::standard()
{
    const QString live = AppPaths::dataRoot();
    Environment environment;
    environment.live = live;
    // The work folder is a sibling of the live data, not a child, so replacing the live folder
    // leaves the job, the lock and the snapshot alone. A live folder /data/Kivora gives
    // /data/Kivora-Migration.
    environment.work = QFileInfo(live).absolutePath() + QStringLiteral("/Kivora-Migration");
    environment.arguments = QCoreApplication::arguments();
    environment.isolated = AppPaths::isIsolated();
    environment.defaults = &UserDefaults::standard();
    environment.keychain = MigrationSettings::Keychain::device();
    environment.familyConnection = &familyConnectionOfThisComputer;
    environment.launch = [](const QStringList &arguments, QString *error) {
        QProcess process;
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        const bool started = process.startDetached();
        if (!started && error)
            *error = process.errorString();
        return started;
    };
    // The zero timer defers the quit to the event loop, so the code that asked for it returns
    // first.
    environment.terminate = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    environment.receiveCode = &receiveCodeOfThisAccount;
    environment.familyID = &familyOfInstallation;
    return environment;
}

// MARK: Launch-time preparation

std::optional<qint32> MacMigration::predecessorOf(const QStringList &arguments)
{
    // Reads the number that relaunch() puts after predecessorArgument. The first occurrence
    // counts, and an argument with nothing after it gives no predecessor.
    const qsizetype at = arguments.indexOf(predecessorArgument);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    QString text = arguments.at(at + 1);
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : std::as_const(text)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Testing after each digit keeps a long number from overflowing qint64. The bound is one
        // above the largest qint32 so that "-2147483648" gets through and is negated to the
        // smallest value; the same digits without the minus fail the range check below.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(value);
}

// Compares executables and not only numbers, because the system may have given the number of an
// ended predecessor to an unrelated program. Zero and negative numbers are no process to wait for.
bool MacMigration::runsOwnExecutable(qint64 pid)
{
    if (pid <= 0)
        return false;
    const std::optional<QString> executable = executableOf(pid);
    return executable && *executable == executableOf(::getpid()).value_or(QString());
}

// The caller keeps `ending` between calls, so the ten seconds run from the first poll that finds
// the process without its executable and are not started again by later polls.
bool MacMigration::predecessorRuns(qint64 pid, std::optional<QDeadlineTimer> &ending)
{
    if (runsOwnExecutable(pid))
        return true;
    if (!isEnding(pid))
        return false;
    // A process that has given up its executable closes its files at once; any other
    // process without one (a kernel thread that took the number) is not waited for long.
    if (!ending)
        ending = QDeadlineTimer(std::chrono::seconds(10));
    return !ending->hasExpired();
}

QCoro::Task<> MacMigration::waitForPredecessor()
{
    const std::optional<qint32> predecessor = predecessorOf(m_env.arguments);
    if (!predecessor)
        co_return;
    std::optional<QDeadlineTimer> ending;
    // There is no time limit while the predecessor still runs this executable. Once it has given
    // that up, about a hundred polls remain. Cancellation is noticed after each sleep.
    while (predecessorRuns(*predecessor, ending)) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        if (m_cancellation.isCancelled())
            throw OperationCancelled();
    }
}

void MacMigration::takeLease()
{
    // Taking the lease twice is harmless. The lock stays held for as long as m_lease owns it.
    if (m_lease)
        return;
    std::optional<FileLock> lock;
    try {
        lock = FileLock::tryLock(m_env.work + QStringLiteral("/maintenance.lock"));
    } catch (const FileError &) {
        throw PairingFailure(lockOpenText);
    }
    // An empty result means that another holder has the lock, which is reported with a different
    // text from a lock file that could not be opened.
    if (!lock)
        throw PairingFailure(lockHeldText);
    m_lease = std::make_unique<FileLock>(std::move(*lock));
}

void MacMigration::countAndMeasure()
{
    // Both values are read before either is stored, so a count or measurement that throws leaves
    // the previous pair in place and sends no signal.
    const qint64 count = countProfiles();
    const qint64 free = freeSpace();
    m_localCount = count;
    m_available = free;
    emit measurementsChanged();
}

QCoro::Task<> MacMigration::prepare()
{
    if (m_prepared)
        co_return;
    // The wait comes before takeLease() because the predecessor may itself still hold the
    // maintenance lock, and tryLock() would then report it as held.
    co_await waitForPredecessor();
    // A computer that handed over its place and lost its job has nothing left to resume, nor
    // a work folder whose lock would guard anything.
    if (!m_job && m_retired) {
        m_prepared = true;
        co_return;
    }
    takeLease();
    if (!m_job)
        throw PairingFailure(unreadableJobText);
    // An installation that was interrupted is rolled back here, under the lock. The sending side
    // needs no measurements; the other phases count the local profiles and the free space.
    switch (m_job->phase) {
    case MigrationPhase::sending:
        break;
    case MigrationPhase::installing:
        restoreOriginal();
        break;
    default:
        countAndMeasure();
        break;
    }
    // Set only at the end, so a call that threw can be repeated and goes through the steps again.
    m_prepared = true;
}

// MARK: Starting a job

QString MacMigration::sessionAccount(const QUuid &jobID)
{
    return QLatin1String(DeviceSecret::Account::migrationSessionPrefix) + uuidText(jobID);
}

void MacMigration::setPairing(MacPairing *pairing)
{
    m_pairing = pairing;
}

bool MacMigration::showsFamilyConnection() const
{
    // A receipt from the pairing in progress counts at once; otherwise the environment's function
    // decides, and without one there is no connection.
    if (m_pairing && m_pairing->state().receipt)
        return true;
    return m_env.familyConnection && m_env.familyConnection();
}

void MacMigration::begin(bool asOldMac)
{
    // The refusals come before the first write, so a refused start leaves neither folder, key nor
    // job behind.
    if (m_maintenance || QFileInfo::exists(sessionFile()))
        throw PairingFailure(jobExistsText);
    if (m_env.isolated || m_env.arguments.contains(QLatin1String(AppPaths::isolatedLaunchArgument)))
        throw PairingFailure(isolatedText);
    const LocalPIN record = m_env.keychain.loadPIN();
    if (asOldMac && !record.verifier)
        throw PairingFailure(noPINText);
    createOwnerOnlyDirectory(m_env.work);
    MigrationJob job = MigrationJob::begin(asOldMac ? MigrationPhase::sending : MigrationPhase::receiving);
    if (asOldMac) {
        job.familyHint = record.familyScope.has_value() || showsFamilyConnection();
        // The old computer makes the 16-byte key and stores it before the job is saved, so a saved
        // sending job has its key. The receiving side has none yet: it gets one from the link in
        // applyLink().
        storeSessionKey(Crypto::randomBytes(16), job.id);
    }
    saveJob(job);
    relaunch();
}

void MacMigration::relaunch()
{
    // A second call while a restart is under way does nothing, so two successors are not launched.
    if (m_restarting)
        return;
    setRestarting(true);
    QString error;
    // The successor is given this process number and waits in waitForPredecessor() until this
    // process is gone. If the launch fails, the flag is cleared and this process carries on with
    // the problem shown.
    const bool started = m_env.launch
        && m_env.launch({predecessorArgument, QString::number(QCoreApplication::applicationPid())}, &error);
    if (!started) {
        setRestarting(false);
        setProblem(relaunchText + error);
        return;
    }
    if (m_env.terminate)
        m_env.terminate();
}

QByteArray MacMigration::sessionKey() const
{
    if (!m_job)
        throw PairingFailure(credentialsText);
    const QString account = sessionAccount(m_job->id);
    // The cached key is tied to its account name, so a key cached for another job is not used. On
    // a miss the keychain is read, and a key of any length but 16 bytes is treated as missing.
    if (m_sessionKey && m_sessionKey->first == account)
        return m_sessionKey->second;
    const std::optional<QByteArray> key = m_env.keychain.read(account);
    if (!key || key->size() != 16)
        throw PairingFailure(credentialsText);
    m_sessionKey.emplace(account, *key);
    return *key;
}

void MacMigration::storeSessionKey(const QByteArray &key, const QUuid &jobID)
{
    // The cache is emptied before the write, so a write that throws does not leave the earlier key
    // in use.
    m_sessionKey.reset();
    m_env.keychain.write(key, sessionAccount(jobID));
    m_sessionKey.emplace(sessionAccount(jobID), key);
}

void MacMigration::removeSessionKey(const QUuid &jobID)
{
    m_sessionKey.reset();
    m_env.keychain.remove(sessionAccount(jobID));
}

namespace {

/// The loopback address an end-to-end test put in the link, when it asked for one.
std::optional<QString> &testLinkHost()
{
    static std::optional<QString> host;
    return host;
}

} // namespace

bool MacMigration::useLinkHostForTests(const std::optional<QString> &host)
{
    // Cleared first, so a refused host also removes an earlier override. The text must be a
    // numeric loopback address; a name such as localhost does not parse as one and gives false.
    testLinkHost().reset();
    if (host && QHostAddress(*host).isLoopback())
        testLinkHost() = *host;
    return testLinkHost().has_value();
}

QString MacMigration::linkHost()
{
    if (testLinkHost())
        return *testLinkHost();
    QStringList addresses;
    for (const QNetworkAddressEntry &entry : LocalNetwork::interfaceEntries()) {
        // Only IPv4 addresses are collected, and the first in interface order is used. Without one
        // the link carries the computer's host name.
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            addresses.append(entry.ip().toString());
    }
    return addresses.isEmpty() ? QHostInfo::localHostName() : addresses.first();
}

std::optional<QString> MacMigration::shareLink() const
{
    // There is a link only while the screen is unlocked, the data is not yet archived, and both
    // the port and the code are known.
    if (!m_unlocked)
        return std::nullopt;
    if (m_job && m_job->handoff.phase == MigrationHandoff::Phase::archived)
        return std::nullopt;
    if (!m_readyPort || !m_serviceCode)
        return std::nullopt;
    QUrl link;
    link.setScheme(QStringLiteral("kivora-migrate"));
    link.setHost(linkHost());
    link.setPort(*m_readyPort);
    // The code travels as the fragment, which is where parseLink() looks for it on the other
    // computer.
    link.setFragment(*m_serviceCode);
    return link.toString();
}

MacMigration::LinkTarget MacMigration::parseLink() const
{
    QString text = m_address.trimmed();
    // A bare "studio:4000#code" is accepted too: with the scheme put in front it parses like a
    // full link.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QStringLiteral("kivora-migrate://"));
    const QUrl link(text, QUrl::StrictMode);
    // A link without a port reports -1 and is refused by the lower bound; no default port is
    // assumed.
    if (!link.isValid() || link.scheme() != QLatin1String("kivora-migrate") || link.host().isEmpty()
        || link.port() < 1 || link.port() > 65535)
        throw PairingFailure(linkText);
    // A fragment takes precedence over the separately entered code, even when the fragment is
    // empty.
    const QString codeText = (link.hasFragment() ? link.fragment(QUrl::FullyDecoded) : m_code).trimmed();
    LinkTarget target{link.host(), quint16(link.port()), {}};
    if (codeText.isEmpty()) {
        // Without a code the key already stored for this job is used, so a resumed move needs only
        // the address. sessionKey() throws when none is stored.
        target.key = sessionKey();
        return target;
    }
    const QByteArray code = codeText.toUtf8();
    // The length is counted in UTF-8 bytes: 32 hexadecimal digits make the 16 bytes sessionKey()
    // requires.
    if (code.size() != 32)
        throw PairingFailure(codeLengthText);
    for (qsizetype i = 0; i < code.size(); i += 2) {
        bool ok = false;
        const uint value = QByteArray(code.mid(i, 2)).toUInt(&ok, 16);
        // toUInt() alone is too lenient, as it would read "+f" as 15, so both characters must be
        // hexadecimal digits. "4f" becomes the byte 79.
        if (!ok || !std::isxdigit(uchar(code.at(i))) || !std::isxdigit(uchar(code.at(i + 1))))
            throw PairingFailure(codeFormatText);
        target.key.append(char(value));
    }
    return target;
}

} // namespace kivora
