// The whole move of a family's data folder (500 MB unless a size in MB is given as the
// argument) from one computer to another through the migration controllers of both, as the
// two migration windows run it, over 127.0.0.1 in one process: the old computer's service
// (snapshot with digests, server), the new computer's manifest read, transfer, verification,
// install and hand-over, and the final clean-up. Beside it, in the same run and on the same
// disk, the anchor: `cp -r` of the same folder followed by `sha256sum` of every copied file.
// During the transfer, the rate the progress banner shows is read twice a second and set
// beside the rate measured from the bytes received over the same span (its last five seconds).
#include "Kivora/Migration/MacMigration.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "bench/Migration/MigrationBenchFolder.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <functional>
#include <memory>
#include <vector>

using namespace kivora;
using namespace kivora::bench;

namespace {

/// One computer of the move: its folders, settings file and keyring; the keyring is the
/// process's shared one while this computer's controller calls it.
struct BenchComputer {
    explicit BenchComputer(const QString &root)
        : root(root)
        , defaults(std::make_unique<UserDefaults>(root + "/preferences.json"))
    {
    }

    QString root;
    std::shared_ptr<MemoryKeychainBackend> keyring = std::make_shared<MemoryKeychainBackend>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MacMigration> migration;

    void enter() const { Keychain::setSharedBackendForTesting(keyring); }
    QString live() const { return root + "/Kivora"; }

    MacMigration::Environment environment()
    {
        MacMigration::Environment env;
        env.live = live();
        env.work = root + "/Kivora-Migration";
        env.defaults = defaults.get();
        const MigrationSettings::Keychain device = MigrationSettings::Keychain::device();
        const auto keyringOf = [keyring = keyring] { Keychain::setSharedBackendForTesting(keyring); };
        env.keychain.listItems = [device, keyringOf] { keyringOf(); return device.listItems(); };
        env.keychain.read = [device, keyringOf](const QString &account) { keyringOf(); return device.read(account); };
        env.keychain.write = [device, keyringOf](const QByteArray &value, const QString &account) {
            keyringOf();
            device.write(value, account);
        };
        env.keychain.remove = [device, keyringOf](const QString &account) { keyringOf(); device.remove(account); };
        env.keychain.loadPIN = [device, keyringOf] { keyringOf(); return device.loadPIN(); };
        env.keychain.installPIN = [device, keyringOf](const std::optional<LocalPIN> &record) {
            keyringOf();
            device.installPIN(record);
        };
        env.keychain.switchKey = [device, keyringOf] { keyringOf(); return device.switchKey(); };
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

void seedOldComputer(BenchComputer &old, qint64 bytes)
{
    fillDataFolder(old.live(), bytes);
    AtomicFile::write(old.live() + "/profiles.json", "[]", {.createParentFolder = true});
    old.defaults->set("ui.theme", "cozyNight");
    old.enter();
    DeviceSecret::store(Crypto::randomBytes(DeviceSecret::keyLength), DeviceSecret::Account::walletKey);
    DeviceSecret::store(Crypto::randomBytes(DeviceSecret::keyLength), DeviceSecret::Account::videoLibraryKey);
    LocalPIN pin;
    pin.verifier = PINVerifier::make(QStringLiteral("2468"));
    pin.save();
}

/// Seeds the old computer in `folder`, measures the anchor and the whole move, and prints both.
void measureTheMove(const QTemporaryDir &folder, qint64 sizeMB);

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 sizeMB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500;
    QTemporaryDir folder;
    try {
        measureTheMove(folder, sizeMB);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        Keychain::setSharedBackendForTesting(nullptr);
        return 1;
    }
    Keychain::setSharedBackendForTesting(nullptr);
    return 0;
}

namespace {

void measureTheMove(const QTemporaryDir &folder, qint64 sizeMB)
{
    BenchComputer old(folder.filePath("old"));
    BenchComputer fresh(folder.filePath("new"));
    seedOldComputer(old, sizeMB * megabyte);
    QProcess::execute("sync", {});

    const double anchor = copyAndHashSeconds(old.live(), folder.filePath("copy"));
    QDir(folder.filePath("copy")).removeRecursively();
    QProcess::execute("sync", {});

    old.beginAndUnlock(true, QStringLiteral("2468"));
    fresh.beginAndUnlock(false, QString());
    QElapsedTimer whole;
    whole.start();
    old.run("service", [&] { return old.migration->startService(); });
    BenchComputer::waitUntil([&] { return old.migration->shareLink().has_value(); });
    const double serviceSeconds = secondsOf(whole);

    fresh.migration->setAddress("127.0.0.1:" + QString::number(*old.migration->readyPort()));
    fresh.migration->setCode(old.migration->shareLink()->section('#', 1));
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

    double largestDeviation = 0;
    double deviationSum = 0;
    for (const RateReadings::Reading &reading : rates.readings) {
        const double deviation = std::abs(reading.shown / reading.measured - 1);
        largestDeviation = std::max(largestDeviation, deviation);
        deviationSum += deviation;
    }
    const qint64 received = rates.progress.empty() ? 0 : rates.progress.back().second;

    std::printf("family data folder: %lld MB\n", sizeMB);
    std::printf("anchor  cp -r + sha256sum:                       %8.2f s\n", anchor);
    std::printf("move    old computer's service (snapshot):       %8.2f s\n", serviceSeconds);
    std::printf("        manifest, transfer, verify, install:     %8.2f s  (%.1f MB/s on average)\n", receiveSeconds,
                received / 1e6 / receiveSeconds);
    std::printf("        whole move with the clean-up:            %8.2f s  = %.2f x anchor (goal <= 2.5 x)\n", total,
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
