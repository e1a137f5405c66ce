// The whole move of a family's data folder (525 MB unless a size in MB is given as the
// argument) from one computer to another through the migration controllers of both, as the
// two migration windows run it, over 127.0.0.1: the old computer's service (snapshot with
// digests, server), the new computer's manifest read, transfer, verification, install and
// hand-over, and the final clean-up. The two computers are two processes (the old one is
// this program started again with --old-computer), each on a desktop login of its own made
// for the run (home, session bus and an unlocked gnome-keyring), so each keeps its keys in
// the desktop's real keyring as on a family's computers. Beside it, in the same run and on
// the same disk, the anchor: `cp -r` of the same folder followed by `sha256sum` of every
// copied file. During the transfer, the rate the progress banner shows is read twice a
// second and set beside the rate measured from the bytes received over the same span (its
// last five seconds).
#include "Kivora/Migration/MacMigration.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/SecretServiceKeychainBackend.h"
#include "bench/Migration/MigrationBenchFolder.h"
#include "tests/support/DesktopSession.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <memory>
#include <vector>

using namespace kivora;
using namespace kivora::bench;
using namespace kivora::test;

namespace {

/// One computer of the move: its folders, settings file and controller. Its keys are in the
/// keyring of the desktop this process runs on.
struct BenchComputer {
    explicit BenchComputer(const QString &root)
        : root(root)
        , defaults(std::make_unique<UserDefaults>(root + "/preferences.json"))
    {
    }

    QString root;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MacMigration> migration;

    QString live() const { return root + "/Kivora"; }

    MacMigration::Environment environment()
    {
        MacMigration::Environment env;
        env.live = live();
        env.work = root + "/Kivora-Migration";
        env.defaults = defaults.get();
        env.keychain = MigrationSettings::Keychain::device();
        env.familyConnection = [] { return false; };
        // The restarts are the next controller made here.
        env.launch = [](const QStringList &, QString *) { return true; };
        env.terminate = [] {};
        return env;
    }

    void restart() { migration = std::make_unique<MacMigration>(environment()); }

    /// Begins a job in `asOldComputer`'s role, restarts into it and unlocks the window.
    void beginAndUnlock(bool asOldComputer, const QString &pin)
    {
        restart();
        migration->begin(asOldComputer);
        restart();
        migration->unlockWindow(pin);
        waitUntil([this] { return migration->unlocked() || !migration->problemText().isEmpty(); });
        check("unlock");
    }

    /// Runs `operation` as the controller's task and waits for it.
    void run(const char *what, const std::function<QCoro::Task<>()> &operation)
    {
        migration->startTask(operation);
        waitUntil([this] { return !migration->busy(); });
        check(what);
    }

    void check(const char *what) const
    {
        if (!migration->problemText().isEmpty())
            throw std::runtime_error(std::string(what) + " failed: " + migration->problemText().toStdString());
    }

    /// Sleeps in the event loop between looks at `condition`, woken by the next event or
    /// the 50 ms timer. (Processing with a time limit returns at once when nothing is
    /// pending, which spun a core the two controllers' threads needed.)
    static void waitUntil(const std::function<bool()> &condition)
    {
        QTimer wake;
        wake.start(50);
        while (!condition())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

/// The rate a text of the banner gives ("41.2 MB/s"), in bytes per second; -1 without one.
double bytesPerSecondOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    bool number = false;
    const double value = parts.size() == 2 ? QLocale().toDouble(parts.first(), &number) : 0;
    if (!number)
        return -1;
    const QString unit = parts.last();
    const double scale = unit == QLatin1String("GB/s") ? 1e9
        : unit == QLatin1String("MB/s")                ? 1e6
        : unit == QLatin1String("KB/s")                ? 1e3
                                                       : 1;
    return value * scale;
}

/// What the banner shows beside what was measured, once a second during the transfer.
struct RateReadings {
    struct Reading {
        double shown = 0;
        double measured = 0;
    };
    std::vector<Reading> readings;
    /// Bytes received by time (seconds from the start of the transfer).
    std::vector<std::pair<double, qint64>> progress;

    /// The bytes received `seconds` ago, from the recorded progress.
    qint64 bytesAt(double seconds) const
    {
        qint64 bytes = 0;
        for (const auto &[at, received] : progress) {
            if (at > seconds)
                break;
            bytes = received;
        }
        return bytes;
    }
};

const QString parentPIN = QStringLiteral("2468");
const QString oldComputerArgument = QStringLiteral("--old-computer");

/// The keys and settings of the old computer, in the keyring of the desktop it runs on.
void seedOldComputerKeys(BenchComputer &old)
{
    old.defaults->set("ui.theme", "cozyNight");
    DeviceSecret::store(Crypto::randomBytes(DeviceSecret::keyLength), DeviceSecret::Account::walletKey);
    DeviceSecret::store(Crypto::randomBytes(DeviceSecret::keyLength), DeviceSecret::Account::videoLibraryKey);
    LocalPIN pin;
    pin.verifier = PINVerifier::make(parentPIN);
    pin.save();
}

/// This process's keys go to the desktop's keyring, as the program's do on a desktop with one.
void useDesktopKeyring()
{
    if (!SecretServiceKeychainBackend::isAvailable())
        throw std::runtime_error("the desktop's keyring cannot be reached");
    Keychain::setSharedBackendForTesting(std::make_shared<SecretServiceKeychainBackend>());
}

/// One line the old computer's process wrote, without its line end; fails when it ends first.
QString lineFrom(QProcess &process)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(120'000))
            throw std::runtime_error("the old computer stopped: " + process.readAllStandardError().toStdString());
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

/// The old computer's process: keys and PIN in its keyring, the job begun and unlocked; at
/// "start" on its input it starts the service and writes "ready <port> <code>", then serves
/// until the new computer has finished and the service stopped.
void runOldComputer(const QString &root)
{
    useDesktopKeyring();
    BenchComputer old(root);
    seedOldComputerKeys(old);
    old.beginAndUnlock(true, parentPIN);
    std::printf("unlocked\n");
    std::fflush(stdout);
    char line[64] = {};
    if (!std::fgets(line, sizeof line, stdin) || QByteArray(line).trimmed() != "start")
        throw std::runtime_error("no start from the new computer");
    old.run("service", [&] { return old.migration->startService(); });
    BenchComputer::waitUntil([&] { return old.migration->shareLink().has_value(); });
    std::printf("ready %d %s\n", int(*old.migration->readyPort()),
                qPrintable(old.migration->shareLink()->section('#', 1)));
    std::fflush(stdout);
    BenchComputer::waitUntil([&] { return !old.migration->serviceListening(); });
    old.check("serving");
}

/// Ends the old computer's process together with this one, however this one ends.
void endWithParent()
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

/// Measures the anchor and the whole move of a data folder in `folder`, and prints both.
void measureTheMove(const QTemporaryDir &folder, qint64 sizeMB, const DesktopSession &oldDesktop);

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        if (argc > 2 && QString::fromLocal8Bit(argv[1]) == oldComputerArgument) {
            runOldComputer(QString::fromLocal8Bit(argv[2]));
        } else {
            const qint64 sizeMB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 525;
            // The new computer is this process on the first desktop; the old one runs on a
            // desktop with a bus and keyring of its own, which this process never enters.
            DesktopSession newDesktop;
            DesktopSession oldDesktop(DesktopSession::Bus::own);
            if (!newDesktop.isReady() || !oldDesktop.isReady())
                throw std::runtime_error("a desktop did not start: "
                                         + (newDesktop.failure() + oldDesktop.failure()).toStdString());
            newDesktop.enter();
            useDesktopKeyring();
            QTemporaryDir folder;
            measureTheMove(folder, sizeMB, oldDesktop);
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        Keychain::setSharedBackendForTesting(nullptr);
        return 1;
    }
    Keychain::setSharedBackendForTesting(nullptr);
    return 0;
}

namespace {

void measureTheMove(const QTemporaryDir &folder, qint64 sizeMB, const DesktopSession &oldDesktop)
{
    const QString oldRoot = folder.filePath("old");
    BenchComputer fresh(folder.filePath("new"));
    fillDataFolder(oldRoot + "/Kivora", sizeMB * megabyte);
    AtomicFile::write(oldRoot + "/Kivora/profiles.json", "[]", {.createParentFolder = true});
    QProcess::execute("sync", {});

    const double anchor = copyAndHashSeconds(oldRoot + "/Kivora", folder.filePath("copy"));
    QDir(folder.filePath("copy")).removeRecursively();
    QProcess::execute("sync", {});

    QProcess old;
    old.setProcessEnvironment(oldDesktop.environment());
    old.setChildProcessModifier(endWithParent);
    old.start(QCoreApplication::applicationFilePath(), {oldComputerArgument, oldRoot});
    if (lineFrom(old) != QLatin1String("unlocked"))
        throw std::runtime_error("the old computer did not unlock its job");
    fresh.beginAndUnlock(false, QString());
    QElapsedTimer whole;
    whole.start();
    old.write("start\n");
    old.waitForBytesWritten();
    const QStringList ready = lineFrom(old).split(QLatin1Char(' '));
    if (ready.size() != 3 || ready.first() != QLatin1String("ready"))
        throw std::runtime_error("the old computer's service did not start");
    const double serviceSeconds = secondsOf(whole);

    fresh.migration->setAddress("127.0.0.1:" + ready.at(1));
    fresh.migration->setCode(ready.at(2));
    fresh.run("manifest", [&] { return fresh.migration->readManifest(); });

    RateReadings rates;
    QElapsedTimer transfer;
    QObject receiver;
    QObject::connect(fresh.migration.get(), &MacMigration::progressChanged, &receiver, [&] {
        if (transfer.isValid() && fresh.migration->progress())
            rates.progress.emplace_back(secondsOf(transfer), fresh.migration->progress()->bytes);
    });
    // The rate estimate of this transfer begins when its first reading is taken.
    double estimateStart = -1;
    QObject::connect(fresh.migration.get(), &MacMigration::throughputChanged, &receiver, [&] {
        if (estimateStart < 0 && fresh.migration->hasThroughput())
            estimateStart = secondsOf(transfer);
    });
    QTimer banner;
    banner.setInterval(500);
    QObject::connect(&banner, &QTimer::timeout, &receiver, [&] {
        const double now = secondsOf(transfer);
        const double shown = bytesPerSecondOf(fresh.migration->estimateTexts().first());
        // The banner's estimate covers the last five seconds, or the whole estimate while it
        // is younger; so does the measured rate. The first second is left out: it is a rate
        // over a few chunks.
        const double span = std::min(5.0, now - estimateStart);
        if (shown > 0 && estimateStart >= 0 && span >= 1 && fresh.migration->isTransferring())
            rates.readings.push_back({shown, (rates.bytesAt(now) - rates.bytesAt(now - span)) / span});
    });
    // When the new computer's status moves on: the split of its side into its steps.
    std::vector<std::pair<QString, double>> steps;
    QObject::connect(fresh.migration.get(), &MacMigration::statusChanged, &receiver,
                     [&] { steps.emplace_back(fresh.migration->status(), secondsOf(transfer)); });
    transfer.start();
    banner.start();
    const double receiveStart = secondsOf(whole);
    fresh.run("receive", [&] { return fresh.migration->receive(); });
    banner.stop();
    const double receiveSeconds = secondsOf(whole) - receiveStart;
    fresh.migration->finish();
    fresh.check("finish");
    const double total = secondsOf(whole);
    // The old computer stops its service a second after the hand-over's last reply.
    if (!old.waitForFinished(60'000) || old.exitStatus() != QProcess::NormalExit || old.exitCode() != 0)
        throw std::runtime_error("the old computer did not end well: " + old.readAllStandardError().toStdString());

    double largestDeviation = 0;
    double deviationSum = 0;
    for (const RateReadings::Reading &reading : rates.readings) {
        const double deviation = std::abs(reading.shown / reading.measured - 1);
        largestDeviation = std::max(largestDeviation, deviation);
        deviationSum += deviation;
    }
    const qint64 received = rates.progress.empty() ? 0 : rates.progress.back().second;

    std::printf("family data folder: %lld MB; each computer's keys in gnome-keyring on its own desktop\n", sizeMB);
    std::printf("anchor  cp -r + sha256sum:                       %8.2f s\n", anchor);
    std::printf("move    old computer's service (snapshot):       %8.2f s\n", serviceSeconds);
    std::printf("        manifest, transfer, verify, install:     %8.2f s  (%.1f MB/s on average)\n", receiveSeconds,
                received / 1e6 / receiveSeconds);
    std::printf("        whole move with the clean-up:            %8.2f s  = %.2f x anchor (goal <= 2 x)\n", total,
                total / anchor);
    for (size_t step = 0; step < steps.size(); ++step) {
        const double end = step + 1 < steps.size() ? steps[step + 1].second : receiveSeconds;
        std::printf("          %-40s %8.2f s\n", qPrintable(steps[step].first), end - steps[step].second);
    }
    if (rates.readings.empty()) {
        std::printf("rate shown: no reading (the transfer took under 1.5 s)\n");
    } else {
        const RateReadings::Reading &last = rates.readings.back();
        std::printf("rate shown beside measured over the same span (up to 5 s), %zu readings: mean deviation %.1f %%, largest %.1f %%"
                    " (goal <= 10 %%); last: shown %.1f MB/s, measured %.1f MB/s\n",
                    rates.readings.size(), 100 * deviationSum / rates.readings.size(), 100 * largestDeviation,
                    last.shown / 1e6, last.measured / 1e6);
    }
}

} // namespace
