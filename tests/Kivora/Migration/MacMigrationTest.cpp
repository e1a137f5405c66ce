/*
 * Checks how MacMigration carries a job along: reading one left on disk, preparing, rolling back
 * an install, starting a new job, reading links, pausing and unlocking. A typical test puts files
 * into a temporary work folder and then builds a MacMigration from
 * MigrationComputer::environment(), in that order, because the stored job and manifest are read on
 * creation. It then compares the getters, the files on disk and the recorded launches. Coroutines
 * such as prepare() run through migrationFailureOf, where an empty text means success. init()
 * renews keychain and folder for each test and data row, so nothing carries over.
 */
#include "Kivora/Migration/MacMigration.h"
#include "Kivora/Pairing/MacPairing.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Migration/MigrationLAN.h"
#include "KivoraCore/Migration/PropertyList.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileLock.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/SystemInfo/ProcessState.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/PropertyListNul.h"
#include "tests/support/TestRegistry.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <exception>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

using namespace kivora;
using kivora::test::pairingFailureOf;

namespace {

// Sixteen bytes, written as 32 hex digits. The link tests use the same digits as text, so
// parseLink() has to turn that text back into exactly these bytes.
const QByteArray sessionKeyBytes = QByteArray::fromHex("00112233445566778899aabbccddeeff");

/// A fresh computer: a data folder and a work folder in a temporary folder, its own
/// settings file and an in-memory keychain; launches are recorded, not made.
struct MigrationComputer {
    // Stays the first member: the settings below take their path from it while being built, and
    // members are destroyed in reverse order, so the folder is deleted after the settings object
    // is gone.
    QTemporaryDir root;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(root.filePath("preferences.json"));
    QList<QStringList> launches;
    bool launchSucceeds = true;
    int terminations = 0;

    // Each call describes the same folders, settings and counters, so a test can build several
    // MacMigration objects in turn and a later one finds what an earlier one left, as after a
    // restart. The settings go in as a bare pointer and the callbacks hold `this`, so the computer
    // has to outlive the objects built from it.
    MacMigration::Environment environment(QStringList arguments = {})
    {
        MacMigration::Environment env;
        env.live = root.filePath("Kivora");
        env.work = root.filePath("Kivora-Migration");
        env.arguments = std::move(arguments);
        env.defaults = defaults.get();
        env.keychain = MigrationSettings::Keychain::device();
        // Answers no, so a family hint seen in a test has to come from the PIN record or from a
        // pairing that was handed in.
        env.familyConnection = [] { return false; };
        // Records the arguments even when the launch is set to fail, and fills in the error text
        // just in that case. failedRelaunchKeepsTheJob expects this text at the end of the problem
        // shown.
        env.launch = [this](const QStringList &arguments, QString *error) {
            launches.append(arguments);
            if (!launchSucceeds)
                *error = QStringLiteral("No such file");
            return launchSucceeds;
        };
        // Counts the request instead of quitting, which would end the test program itself. The
        // count tells a relaunch that went through (1) from one that failed (0).
        env.terminate = [this] { ++terminations; };
        return env;
    }

    QString work() const { return root.filePath("Kivora-Migration"); }

    // Makes the work folder as well, which environment() merely names. Call it before building the
    // MacMigration that should see the job, as a file written later does not change what was read
    // on creation.
    void writeJob(const MigrationJob &job)
    {
        QVERIFY(QDir().mkpath(work()));
        AtomicFile::write(work() + "/session.plist", job.encoded());
    }

    // Writes plain keys and values instead of an encoded MigrationJob, so that a test can leave a
    // key out or store a phase or port that the job type itself could not hold.
    void writeJobDictionary(const QVariantMap &dictionary)
    {
        QVERIFY(QDir().mkpath(work()));
        AtomicFile::write(work() + "/session.plist", PropertyList::encodeBinary(dictionary));
    }

    // Makes no folder, so writeJob() has to run first.
    void writeManifest(const MigrationManifest &manifest)
    {
        AtomicFile::write(work() + "/manifest.plist", manifest.encoded());
    }
};

// Adds a snapshot id to a job that has just begun. That id counts as something kept: a receiving
// job from begin() alone restores an empty status, while the same job from here restores keptText.
MigrationJob jobOf(MigrationPhase phase)
{
    MigrationJob job = MigrationJob::begin(phase);
    job.snapshot = QUuid::createUuid();
    return job;
}

/// Files of sizes 10, 0 and 5 in manifest order.
MigrationManifest smallManifest()
{
    MigrationManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.name = QStringLiteral("旧电脑");
    // A file starts where the sizes before it end, so the starts are 0, 10 and 10 and the total is
    // 15. The empty file shares its start with the entry after it, which catches code that expects
    // starts to rise. The "settings" entry is required: damagedManifestShowsItsFailure takes it
    // away and expects the manifest to be refused.
    manifest.entries = {MigrationEntry{"data/a.bin", 10, QByteArray(32, 'a')},
                        MigrationEntry{"data/b.bin", 0, QByteArray(32, 'b')},
                        MigrationEntry{"settings", 5, QByteArray(32, 's')}};
    return manifest;
}

// The smallest dictionary that still loads as a job. It has no snapshot and no paused progress,
// which may both be missing; dropping "accepted" is enough to have it refused. Tests copy it and
// damage one key at a time, so that a refusal can have one cause.
QVariantMap jobDictionary(const QString &phase)
{
    return {{"phase", phase},
            {"id", uuidText(QUuid::createUuid())},
            {"handoff", QVariantMap{{"phase", "sending"}}},
            {"host", QString()},
            {"port", qint64(0)},
            {"hadData", false},
            {"familyHint", false},
            {"accepted", false}};
}

// A PIN record with "2468" as its PIN and no family scope set.
// beginAsOldComputerMakesKeyJobAndRelaunch adds a scope of its own to get a family hint from the
// record.
LocalPIN parentPIN()
{
    LocalPIN record;
    record.verifier = PINVerifier::make(QStringLiteral("2468"));
    return record;
}

/// Runs `task` on the event loop to its end and gives what it threw.
QString migrationFailureOf(QCoro::Task<> task)
{
    QString failure;
    bool done = false;
    // The lambda is kept in a named variable because a coroutine lambda reaches its captures
    // through the closure object and not through its own frame. Called as a temporary, it would be
    // left with dangling captures after its first suspension.
    auto body = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // Set after the catch, so the wait below ends for a task that threw as well as for one
        // that returned.
        done = true;
    };
    // Holding the task keeps the coroutine alive while the event loop runs it.
    [[maybe_unused]] QCoro::Task<> running = body();
    // Processes events until the task is done, for at most 20 seconds. The text given on a timeout
    // differs from the empty text for success, so a task that hangs fails its comparison.
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        return QStringLiteral("did not end");
    return failure;
}

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot without that ending, which then runs once for each row and reads its values with QFETCH.
// init() and cleanup() run around every one of these runs.
class MacMigrationTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Comes before anything that might reach for the shared keychain, so that tests store
        // their keys in memory and not in the user's own keychain.
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
        m_computer = std::make_unique<MigrationComputer>();
    }

    void cleanup()
    {
        // The computer goes first, while the in-memory backend is still in place; after that the
        // shared backend is put back to its default.
        m_computer.reset();
        Keychain::setSharedBackendForTesting(nullptr);
    }

    // MARK: Creation

    void maintenanceFollowsTheJobFile()
    {
        {
            // With no session file there is neither a job nor maintenance. The inner scope ends
            // this object before the file is written, so the later ones start from the disk.
            MacMigration migration(m_computer->environment());
            QVERIFY(!migration.maintenance());
            QCOMPARE(migration.job(), std::nullopt);
        }
        m_computer->writeJob(jobOf(MigrationPhase::receiving));
        MacMigration::Environment isolated = m_computer->environment({"--isolated-training-test"});
        // The file is still there, but an isolated run does not go into maintenance because of it.
        // The next object, built without the flag, shows that the file itself was good.
        isolated.isolated = true;
        QVERIFY(!MacMigration(isolated).maintenance());
        MacMigration migration(m_computer->environment());
        QVERIFY(migration.maintenance());
        QVERIFY(migration.job());
        QCOMPARE(migration.status(), MacMigration::keptText);
    }

    void jobFileReading_data()
    {
        QTest::addColumn<QVariantMap>("dictionary");
        QTest::addColumn<bool>("loads");
        // The one row that loads. It proves the base dictionary valid, so the rows after it fail
        // because of their single change.
        QTest::newRow("without snapshot and paused progress") << jobDictionary("receiving") << true;
        QVariantMap withoutAccepted = jobDictionary("receiving");
        withoutAccepted.remove("accepted");
        QTest::newRow("without accepted") << withoutAccepted << false;
        QTest::newRow("unknown phase") << jobDictionary("waiting") << false;
        QVariantMap badPort = jobDictionary("sending");
        // Ports are 16-bit numbers, so 65535 is the largest; 70000 has to be refused and not cut
        // down to 4464.
        badPort.insert("port", qint64(70000));
        QTest::newRow("port out of range") << badPort << false;
    }

    void jobFileReading()
    {
        QFETCH(QVariantMap, dictionary);
        QFETCH(bool, loads);
        m_computer->writeJobDictionary(dictionary);
        MacMigration migration(m_computer->environment());
        // Maintenance follows the presence of the file and not its content. A job that cannot be
        // read still holds the program in maintenance, with a problem to show and no job.
        QVERIFY(migration.maintenance());
        QCOMPARE(migration.job().has_value(), loads);
        QCOMPARE(migration.problem().has_value(), !loads);
        if (!loads)
            QVERIFY(migration.problemText().startsWith(QStringLiteral("未能读取数据")));
    }

    void jobFileWithNulIsABadSession()
    {
        QVariantMap dictionary = jobDictionary("receiving");
        dictionary.insert("host", QStringLiteral("旧电脑"));
        const QByteArray damaged = test::withLastCharacterNul(PropertyList::encodeBinary(dictionary), "旧电脑");
        // An empty result would leave an empty file, a different kind of damage from the NUL
        // character this test is about.
        QVERIFY(!damaged.isEmpty());
        QVERIFY(QDir().mkpath(m_computer->work()));
        AtomicFile::write(m_computer->work() + "/session.plist", damaged);
        MacMigration migration(m_computer->environment());
        QVERIFY(migration.maintenance());
        QVERIFY(!migration.job());
        QVERIFY2(migration.problemText().startsWith(QStringLiteral("未能读取数据")), qPrintable(migration.problemText()));
    }

    void jobSurvivesItsFile()
    {
        MigrationJob job = jobOf(MigrationPhase::reserving);
        job.host = "192.0.2.10";
        job.port = 52000;
        job.hadData = true;
        job.accepted = true;
        // Four different numbers, so that two fields swapped between writing and reading would
        // make the comparison fail.
        job.pausedProgress = MigrationProgress{7, 1, 2, 3};
        job.handoff.peer = QUuid::createUuid();
        QCOMPARE(MigrationJob::decode(job.encoded()), job);
    }

    void creationRestoresTheView_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("handoff");
        QTest::addColumn<bool>("pausedProgress");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("begunOnly");
        using Hand = MigrationHandoff::Phase;
        // The two "just begun" rows use begin() without a snapshot and expect an empty status. The
        // other rows differ by the snapshot and then by accepted, handoff phase and paused
        // progress.
        QTest::newRow("new computer, just begun") << int(MigrationPhase::receiving) << false << int(Hand::sending)
                                                  << false << false << QString() << true;
        QTest::newRow("old computer, just begun") << int(MigrationPhase::sending) << false << int(Hand::sending)
                                                  << false << false << QString() << true;
        QTest::newRow("new, accepted") << int(MigrationPhase::receiving) << true << int(Hand::sending) << false << true
                                       << MacMigration::keptText << false;
        QTest::newRow("new, not accepted") << int(MigrationPhase::receiving) << false << int(Hand::sending) << false
                                           << false << MacMigration::keptText << false;
        // A sending job is paused when it has kept progress and its handoff is still in the
        // sending phase. The next row keeps the same progress with the handoff already reserved
        // and expects no pause.
        QTest::newRow("old, paused") << int(MigrationPhase::sending) << false << int(Hand::sending) << true << true
                                     << MacMigration::keptText << false;
        QTest::newRow("old, reserved") << int(MigrationPhase::sending) << false << int(Hand::reserved) << true << false
                                       << MacMigration::keptText << false;
        // From retired onward the status tells that the data has been handed over, in place of the
        // kept text.
        QTest::newRow("old, retired") << int(MigrationPhase::sending) << false << int(Hand::retired) << false << false
                                      << MacMigration::handedOverText << false;
        QTest::newRow("old, archived") << int(MigrationPhase::sending) << false << int(Hand::archived) << false << false
                                       << MacMigration::handedOverText << false;
    }

    void creationRestoresTheView()
    {
        QFETCH(int, phase);
        QFETCH(bool, accepted);
        QFETCH(int, handoff);
        QFETCH(bool, pausedProgress);
        QFETCH(bool, paused);
        QFETCH(QString, status);
        QFETCH(bool, begunOnly);
        // Both branches start from the same phase, so the snapshot is the difference that matters
        // to the status.
        MigrationJob job = begunOnly ? MigrationJob::begin(MigrationPhase(phase)) : jobOf(MigrationPhase(phase));
        job.accepted = accepted;
        job.handoff.phase = MigrationHandoff::Phase(handoff);
        if (pausedProgress)
            job.pausedProgress = MigrationProgress{3, 0, 0, 3};
        m_computer->writeJob(job);
        MacMigration migration(m_computer->environment());
        QCOMPARE(migration.isPaused(), paused);
        QCOMPARE(migration.status(), status);
    }

    void endpointText_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");
        // Brackets keep the colons of an IPv6 address apart from the one before the port. A host
        // that already has them must not get a second pair, as the "bracketed" row checks.
        QTest::newRow("IPv6") << "2001:db8::5" << "[2001:db8::5]:52000";
        QTest::newRow("IPv4") << "192.0.2.10" << "192.0.2.10:52000";
        QTest::newRow("bracketed") << "[2001:db8::5]" << "[2001:db8::5]:52000";
        QTest::newRow("name") << "old-computer.local" << "old-computer.local:52000";
    }

    void endpointText()
    {
        QFETCH(QString, host);
        QFETCH(QString, expected);
        QCOMPARE(MacMigration::endpointText(host, 52000), expected);
        // Beyond the static function, the same host goes through a stored job, since address() has
        // to be restored from the file in the same form.
        MigrationJob job = jobOf(MigrationPhase::receiving);
        job.host = host;
        job.port = 52000;
        m_computer->writeJob(job);
        QCOMPARE(MacMigration(m_computer->environment()).address(), expected);
    }

    void manifestGivesStartsAndProgress_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("handoff");
        QTest::addColumn<bool>("pausedProgress");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("allFiles");
        using Hand = MigrationHandoff::Phase;
        // While receiving, progress comes from what was kept at the pause, here 4 bytes, and
        // without that there is none; -1 in the table stands for no progress.
        QTest::newRow("receiving, paused") << int(MigrationPhase::receiving) << int(Hand::sending) << true << qint64(4) << false;
        QTest::newRow("receiving, none") << int(MigrationPhase::receiving) << int(Hand::sending) << false << qint64(-1) << false;
        // Once a job is reserving, or an old computer's handoff is reserved, the transfer counts
        // as whole: 15 of 15 bytes, although the paused progress stored with the job still says 4.
        QTest::newRow("reserving") << int(MigrationPhase::reserving) << int(Hand::sending) << true << qint64(15) << true;
        QTest::newRow("old, reserved") << int(MigrationPhase::sending) << int(Hand::reserved) << true << qint64(15) << true;
    }

    void manifestGivesStartsAndProgress()
    {
        QFETCH(int, phase);
        QFETCH(int, handoff);
        QFETCH(bool, pausedProgress);
        QFETCH(qint64, bytes);
        QFETCH(bool, allFiles);
        MigrationJob job = jobOf(MigrationPhase(phase));
        job.handoff.phase = MigrationHandoff::Phase(handoff);
        if (pausedProgress)
            job.pausedProgress = MigrationProgress{4, 0, 0, 4};
        m_computer->writeJob(job);
        m_computer->writeManifest(smallManifest());
        MacMigration migration(m_computer->environment());
        QCOMPARE(migration.problem(), std::nullopt);
        // Sizes 10, 0 and 5 give these starts: nothing lies before the first file, 10 bytes before
        // the second, and 10 + 0 before the third.
        QCOMPARE(migration.starts(), (QList<qint64>{0, 10, 10}));
        QCOMPARE(migration.totalBytes(), qint64(15));
        QCOMPARE(migration.progress().has_value(), bytes >= 0);
        if (bytes >= 0)
            QCOMPARE(migration.progress()->bytes, bytes);
        if (allFiles) {
            // The empty file counts as completed too, which makes three. With nothing left to
            // transfer there is no current file.
            QCOMPARE(migration.progress()->completedFiles, qint64(3));
            QCOMPARE(migration.currentFile().has_value(), false);
        } else if (pausedProgress) {
            // Four bytes fall inside the first file, which starts at 0 and is 10 long, so the
            // offset within it is 4.
            QCOMPARE(migration.currentFile()->path, QString("data/a.bin"));
            QCOMPARE(migration.currentFile()->offset, qint64(4));
        }
    }

    void currentFileOutsideTheManifest_data()
    {
        QTest::addColumn<qint64>("index");
        // Three entries have the indexes 0 to 2, so 3 is the first one past the end.
        QTest::newRow("past the end") << qint64(3);
        QTest::newRow("negative") << qint64(-1);
    }

    void currentFileOutsideTheManifest()
    {
        QFETCH(qint64, index);
        MigrationJob job = jobOf(MigrationPhase::receiving);
        // The index comes from a file on disk and may not fit the manifest. It then has to give no
        // current file, and must not be used to reach into the list.
        job.pausedProgress = MigrationProgress{4, 0, index, 0};
        m_computer->writeJob(job);
        m_computer->writeManifest(smallManifest());
        QCOMPARE(MacMigration(m_computer->environment()).currentFile().has_value(), false);
    }

    void damagedManifestShowsItsFailure()
    {
        MigrationJob job = jobOf(MigrationPhase::receiving);
        // The job is complete enough to show an address and a status. That both stay empty below
        // comes from the manifest's failure, which stops the view from being restored.
        job.host = "192.0.2.10";
        job.port = 1;
        m_computer->writeJob(job);
        MigrationManifest manifest = smallManifest();
        manifest.entries.removeLast(); // no settings
        m_computer->writeManifest(manifest);
        MacMigration migration(m_computer->environment());
        QCOMPARE(migration.problemText(), MigrationManifest::incompleteText);
        QCOMPARE(migration.address(), QString());
        QCOMPARE(migration.status(), QString());
    }

    void saveJobWritesBeforeItPublishes()
    {
        MacMigration migration(m_computer->environment());
        const MigrationJob job = jobOf(MigrationPhase::receiving);
        QVERIFY_THROWS_EXCEPTION(std::exception, migration.saveJob(job)); // no work folder yet
        // The failed write must leave the object without a job. Publishing first would show a job
        // that is not on disk and would be gone after a restart.
        QCOMPARE(migration.job(), std::nullopt);
        QVERIFY(QDir().mkpath(m_computer->work()));
        migration.saveJob(job);
        QCOMPARE(migration.job()->id, job.id);
        QCOMPARE(MigrationJob::decode(AtomicFile::read(migration.sessionFile())).id, job.id);
        // The saved job carries a request sequence no lower than the last one given out, so
        // numbering can go on from the file after a restart.
        QVERIFY(migration.job()->requestSequence >= MigrationRequest::lastSequence());
    }

    // MARK: The background task

    void taskOutcomes()
    {
        MacMigration migration(m_computer->environment());
        migration.setStatus("before");
        migration.startTask([]() -> QCoro::Task<> {
            // The sleep suspends the task, so that startTask() returns while it is still running
            // and busy() can be seen as true. A task that threw at once could be over before the
            // check.
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            throw PairingFailure("坏了。");
        });
        QVERIFY(migration.busy());
        // A second start while running is dropped and keeps the problem as it is.
        bool secondRan = false;
        migration.startTask([&]() -> QCoro::Task<> {
            secondRan = true;
            co_return;
        });
        QTRY_VERIFY(!migration.busy());
        QVERIFY(!secondRan);
        // A failure ends up in the problem and leaves the status as it was.
        QCOMPARE(migration.problemText(), QString("坏了。"));
        QCOMPARE(migration.status(), QString("before"));

        migration.startTask([]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            throw OperationCancelled();
        });
        // Checked before the event loop runs again: a new start clears the earlier problem at once
        // and does not wait for its own outcome.
        QCOMPARE(migration.problem(), std::nullopt);
        QTRY_VERIFY(!migration.busy());
        // Cancelling is no failure. It gives the paused text and leaves no problem behind.
        QCOMPARE(migration.status(), MacMigration::pausedText);
        QCOMPARE(migration.problem(), std::nullopt);
    }

    // MARK: Launch in maintenance

    void predecessorArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("expected"); // 0: none
        QTest::newRow("absent") << QStringList{"kivora"} << 0;
        // The flag stands last with no number after it, so reading on must stop at the end of the
        // list.
        QTest::newRow("last") << QStringList{"kivora", "--migration-predecessor"} << 0;
        QTest::newRow("not a number") << QStringList{"--migration-predecessor", "12a"} << 0;
        // One more than 2147483647, the largest 32-bit signed number, so it cannot be a process id
        // and must not wrap into a negative one.
        QTest::newRow("too large") << QStringList{"--migration-predecessor", "2147483648"} << 0;
        QTest::newRow("plus") << QStringList{"--migration-predecessor", "+42"} << 42;
        QTest::newRow("first counts") << QStringList{"--migration-predecessor", "7", "--migration-predecessor", "8"} << 7;
    }

    void predecessorArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, expected);
        QCOMPARE(MacMigration::predecessorOf(arguments).value_or(0), expected);
    }

    void predecessorOfAnotherProgramIsNotAwaited()
    {
        QProcess other;
        // Runs for 30 seconds, longer than the 20 that migrationFailureOf allows. If prepare()
        // waited for this program to end, the result would be "did not end".
        other.start("sleep", {"30"});
        QVERIFY(other.waitForStarted());
        // A process id can be given to another program once its owner has ended, so the id alone
        // does not prove a predecessor; the executable has to match too. This test program stands
        // for the matching case.
        QVERIFY(!MacMigration::runsOwnExecutable(other.processId()));
        QVERIFY(MacMigration::runsOwnExecutable(QCoreApplication::applicationPid()));
        m_computer->writeJob(jobOf(MigrationPhase::sending));
        MacMigration migration(
            m_computer->environment({"--migration-predecessor", QString::number(other.processId())}));
        QCOMPARE(migrationFailureOf(migration.prepare()), QString());
        QVERIFY(migration.prepared());
        other.kill();
        other.waitForFinished();
    }

    // A program that has ended but is not yet reaped holds nothing any more: it is not
    // waited for; this running program is.
    void endedPredecessorIsNotAwaited()
    {
        const pid_t child = ::fork();
        // _exit leaves the child at once. A plain exit would run the exit handlers and flush the
        // buffers copied from the test program.
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        // Until waitpid() below, the ended child stays in the process table as a zombie and its id
        // still exists. A check for the id alone would therefore take it for running.
        QTRY_VERIFY(ProcessState::hasEnded(child));
        QVERIFY(!ProcessState::hasEnded(QCoreApplication::applicationPid()));
        // Passed to both calls, as predecessorRuns() takes the deadline from its caller. It starts
        // out empty.
        std::optional<QDeadlineTimer> ending;
        QVERIFY(!MacMigration::predecessorRuns(child, ending));
        ::waitpid(child, nullptr, 0);
        QVERIFY(MacMigration::predecessorRuns(QCoreApplication::applicationPid(), ending));
    }

    void lockKeepsASecondCopyOff()
    {
        m_computer->writeJob(jobOf(MigrationPhase::sending));
        // The lock is held by this same process, so the test also needs locks that belong to the
        // open file. Locks kept per process would let the second attempt through.
        std::optional<FileLock> first = FileLock::tryLock(m_computer->work() + "/maintenance.lock");
        QVERIFY(first);
        MacMigration migration(m_computer->environment());
        QCOMPARE(migrationFailureOf(migration.prepare()), MacMigration::lockHeldText);
        QVERIFY(!migration.holdsLease());
        QVERIFY(!migration.prepared());
        // Letting go of the first lock is enough: the same object can prepare again after a
        // refusal and needs no restart.
        first.reset();
        QCOMPARE(migrationFailureOf(migration.prepare()), QString());
        QVERIFY(migration.holdsLease());
        // Readable and writable by the owner and by nobody else. Qt reports the current user's
        // rights beside the owner's, so both pairs have to be in the comparison.
        QVERIFY(QFileInfo(m_computer->work() + "/maintenance.lock").permissions()
                == (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
    }

    void lockRefusesASymbolicLink()
    {
        m_computer->writeJob(jobOf(MigrationPhase::sending));
        // The link points to a file that does not exist. Opening the lock through it with creation
        // allowed would make that file, so the last check looks for it.
        QVERIFY(QFile::link(m_computer->root.filePath("elsewhere"), m_computer->work() + "/maintenance.lock"));
        MacMigration migration(m_computer->environment());
        QCOMPARE(migrationFailureOf(migration.prepare()), MacMigration::lockOpenText);
        QVERIFY(!QFileInfo::exists(m_computer->root.filePath("elsewhere")));
    }

    void unreadableJobStaysPaused()
    {
        m_computer->writeJobDictionary(jobDictionary("waiting"));
        MacMigration migration(m_computer->environment());
        QCOMPARE(migrationFailureOf(migration.prepare()), MacMigration::unreadableJobText);
        // The lock is taken before the job is found unreadable and is kept afterwards, so a second
        // copy still cannot start on the same work folder.
        QVERIFY(migration.holdsLease());
    }

    void newComputerIsCountedAndMeasured_data()
    {
        QTest::addColumn<QByteArray>("profiles");
        QTest::addColumn<qint64>("count");
        // A null array means that no file is written, while "[]" is written as a real file. Both
        // have to count as zero profiles.
        QTest::newRow("no file") << QByteArray() << qint64(0);
        QTest::newRow("empty array") << QByteArray("[]") << qint64(0);
    }

    void newComputerIsCountedAndMeasured()
    {
        QFETCH(QByteArray, profiles);
        QFETCH(qint64, count);
        m_computer->writeJob(jobOf(MigrationPhase::receiving));
        if (!profiles.isNull())
            AtomicFile::write(m_computer->root.filePath("Kivora/profiles.json"), profiles, {.createParentFolder = true});
        MacMigration migration(m_computer->environment());
        QCOMPARE(migrationFailureOf(migration.prepare()), QString());
        QCOMPARE(migration.localCount(), count);
        QVERIFY(migration.available() > 0);
        // Once prepared, a second call changes nothing.
        AtomicFile::write(m_computer->root.filePath("Kivora/profiles.json"), "{}", {.createParentFolder = true});
        QCOMPARE(migrationFailureOf(migration.prepare()), QString());
        QCOMPARE(migration.localCount(), count);
    }

    void malformedProfilesFail()
    {
        m_computer->writeJob(jobOf(MigrationPhase::receiving));
        AtomicFile::write(m_computer->root.filePath("Kivora/profiles.json"), "{}", {.createParentFolder = true});
        MacMigration migration(m_computer->environment());
        // Profiles have to be an array. Anything else must fail and leave the count unset, as a
        // count of 0 would tell the user that this computer has nothing to lose.
        QVERIFY(!migrationFailureOf(migration.prepare()).isEmpty());
        QCOMPARE(migration.localCount(), std::nullopt);
        QVERIFY(!migration.prepared());
    }

    // An install cut short by a quit comes back with the computer's own data and settings.
    void interruptedInstallIsRolledBack()
    {
        MigrationComputer &computer = *m_computer;
        // The layout of an install that had made both its moves: own data in original-data,
        // received data in the live folder, and a snapshot folder whose data is gone.
        MigrationJob job = jobOf(MigrationPhase::installing);
        job.hadData = true;
        computer.writeJob(job);
        // The rollback has to open original.settings, which is sealed with this key, so the key
        // must be stored under the job's account before prepare() runs.
        DeviceSecret::store(sessionKeyBytes, MacMigration::sessionAccount(job.id));
        computer.defaults->set("ui.theme", "mine");
        {
            MacMigration own(computer.environment());
            // Sealed while the theme is still "mine". The change to "carried" further down comes
            // later on purpose, so the restore has something to undo.
            AtomicFile::write(computer.work() + "/original.settings", own.sealedSettings(false, sessionKeyBytes));
        }
        AtomicFile::write(computer.work() + "/original-data/profiles.json", "[]", {.createParentFolder = true});
        QVERIFY(QDir().mkpath(computer.work() + "/snapshot"));
        AtomicFile::write(computer.root.filePath("Kivora/received.bin"), "new", {.createParentFolder = true});
        computer.defaults->set("ui.theme", "carried");

        MacMigration migration(computer.environment());
        QCOMPARE(migrationFailureOf(migration.prepare()), QString());
        // Back to reserving and not to receiving: the received files are kept in the snapshot, so
        // the install can be tried again without another transfer.
        QCOMPARE(migration.job()->phase, MigrationPhase::reserving);
        QCOMPARE(migration.status(), MacMigration::restoredText);
        QCOMPARE(AtomicFile::read(computer.root.filePath("Kivora/profiles.json")), QByteArray("[]"));
        // The received file moves from the live folder back to its staging place. It is neither
        // deleted nor mixed with the computer's own data.
        QCOMPARE(AtomicFile::read(computer.work() + "/snapshot/data/received.bin"), QByteArray("new"));
        QCOMPARE(computer.defaults->string("ui.theme"), QString("mine"));
        // Profiles are counted for a receiving job; this one is reserving, so the count stays
        // unset.
        QCOMPARE(migration.localCount(), std::nullopt);
    }

    // Killed between the install's two moves: its own data waits in the backup, the received
    // data is still staged, and the next start made the data folder again before the restore.
    // The own data comes back; the remade folder is kept aside in the work folder.
    void installStoppedBetweenItsMovesIsRolledBack()
    {
        MigrationComputer &computer = *m_computer;
        MigrationJob job = jobOf(MigrationPhase::installing);
        job.hadData = true;
        computer.writeJob(job);
        DeviceSecret::store(sessionKeyBytes, MacMigration::sessionAccount(job.id));
        {
            MacMigration own(computer.environment());
            AtomicFile::write(computer.work() + "/original.settings", own.sealedSettings(false, sessionKeyBytes));
        }
        // The own data holds ["own"] and the remade folder holds [], so the checks can tell which
        // of the two profiles files ended up in the live folder.
        AtomicFile::write(computer.work() + "/original-data/profiles.json", "[\"own\"]", {.createParentFolder = true});
        // Received data that is still staged shows that the second move did not happen. The live
        // folder then cannot be the received data and must not be moved over the snapshot.
        AtomicFile::write(computer.work() + "/snapshot/data/received.bin", "new", {.createParentFolder = true});
        AtomicFile::write(computer.root.filePath("Kivora/profiles.json"), "[]", {.createParentFolder = true});
        // Takes the plain name, so the rollback has to find the next free one, remade-data-2.
        AtomicFile::write(computer.work() + "/remade-data/profiles.json", "[]", {.createParentFolder = true});

        MacMigration migration(computer.environment());
        QCOMPARE(migrationFailureOf(migration.prepare()), QString());
        QCOMPARE(migration.job()->phase, MigrationPhase::reserving);
        QCOMPARE(migration.status(), MacMigration::restoredText);
        QCOMPARE(AtomicFile::read(computer.root.filePath("Kivora/profiles.json")), QByteArray("[\"own\"]"));
        QVERIFY(!QFileInfo::exists(computer.work() + "/original-data"));
        QCOMPARE(AtomicFile::read(computer.work() + "/snapshot/data/received.bin"), QByteArray("new"));
        // Beside an earlier one, never over it.
        QCOMPARE(AtomicFile::read(computer.work() + "/remade-data-2/profiles.json"), QByteArray("[]"));
        QVERIFY(QFileInfo::exists(computer.work() + "/remade-data/profiles.json"));
    }

    void settingsFilesOpenOnlyForTheirPurposeAndKey()
    {
        MacMigration migration(m_computer->environment());
        const QString file = m_computer->root.filePath("original.settings");
        AtomicFile::write(file, migration.sealedSettings(false, sessionKeyBytes));
        // The key is right here but the purpose is not: sealedSettings(false, ...) makes a file
        // for "rollback", and it must not open as "settings".
        QVERIFY_THROWS_EXCEPTION(std::exception, migration.applySettingsFile(file, sessionKeyBytes, "settings"));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 migration.applySettingsFile(file, QByteArray(16, 'x'), "rollback"));
        migration.applySettingsFile(file, sessionKeyBytes, "rollback");
    }

    void removeIfPresent()
    {
        // A path that is not there is no error, so a cleanup can be repeated. A folder is removed
        // together with its content.
        MacMigration::removeIfPresent(m_computer->root.filePath("nothing"));
        AtomicFile::write(m_computer->root.filePath("folder/file"), "x", {.createParentFolder = true});
        MacMigration::removeIfPresent(m_computer->root.filePath("folder"));
        QVERIFY(!QFileInfo::exists(m_computer->root.filePath("folder")));
    }

    // MARK: Starting a job

    void beginRefusals()
    {
        m_computer->writeJob(jobOf(MigrationPhase::receiving));
        QCOMPARE(pairingFailureOf([&] { MacMigration(m_computer->environment()).begin(false); }),
                 MacMigration::jobExistsText);
        // Without this the existing job would be the first reason to refuse, and the next two
        // cases would not reach theirs.
        QFile::remove(m_computer->work() + "/session.plist");
        // The argument alone is enough for begin() to refuse; the isolated flag is not set here.
        MacMigration::Environment isolated = m_computer->environment({"--isolated-training-test"});
        QCOMPARE(pairingFailureOf([&] { MacMigration(isolated).begin(false); }), MacMigration::isolatedText);
        QCOMPARE(pairingFailureOf([&] { MacMigration(m_computer->environment()).begin(true); }),
                 MacMigration::noPINText);
        // A refused begin() must leave no session file, as its mere presence would put the next
        // start into maintenance.
        QVERIFY(!QFileInfo::exists(m_computer->work() + "/session.plist"));
    }

    // A computer whose family pairing holds a receipt sends a family hint, even when its
    // PIN record belongs to no family; a pairing without one hints nothing.
    void thePairingsReceiptGivesTheFamilyHint_data()
    {
        QTest::addColumn<bool>("handed");
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<bool>("hint");
        QTest::newRow("receipt") << true << true << true;
        QTest::newRow("paired without receipt") << true << false << false;
        QTest::newRow("no pairing handed in") << false << true << false;
    }

    void thePairingsReceiptGivesTheFamilyHint()
    {
        QFETCH(bool, handed);
        QFETCH(bool, receipt);
        QFETCH(bool, hint);
        // begin(true) refuses without a PIN. This record names no family, so the hint can come
        // from the pairing alone.
        parentPIN().save();
        // Declared before the migration, which gets a pointer to it, so it is destroyed after it.
        MacPairing pairing;
        FamilyStatus state;
        if (receipt)
            state.receipt = Date::now();
        pairing.setState(state);
        MacMigration migration(m_computer->environment());
        if (handed)
            migration.setPairing(&pairing);
        QCOMPARE(migration.showsFamilyConnection(), hint);
        migration.begin(true);
        // The hint has to reach the stored job and not just the view, because the relaunched
        // program reads it from the file.
        QCOMPARE(MigrationJob::decode(AtomicFile::read(migration.sessionFile())).familyHint, hint);
    }

    void beginAsOldComputerMakesKeyJobAndRelaunch()
    {
        LocalPIN record = parentPIN();
        // A family scope in the PIN record gives the hint by itself; no pairing is handed in here.
        record.familyScope = "family";
        record.save();
        MacMigration migration(m_computer->environment());
        migration.begin(true);
        const MigrationJob stored = MigrationJob::decode(AtomicFile::read(migration.sessionFile()));
        QCOMPARE(stored.phase, MigrationPhase::sending);
        QVERIFY(stored.familyHint);
        QCOMPARE(stored.handoff, MigrationHandoff());
        // The key is stored under the account named after the job's id, so the relaunched program
        // can find it from the session file.
        QCOMPARE(DeviceSecret::load(MacMigration::sessionAccount(stored.id))->size(), 16);
        QCOMPARE(QFileInfo(m_computer->work()).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                     | QFile::ExeUser);
        // The new program is told this one's process id, so that it can wait for it to end before
        // it takes over.
        QCOMPARE(m_computer->launches,
                 (QList<QStringList>{{"--migration-predecessor", QString::number(QCoreApplication::applicationPid())}}));
        QCOMPARE(m_computer->terminations, 1);
        QVERIFY(migration.restarting());
        migration.relaunch(); // a second request while one is pending does nothing
        QCOMPARE(m_computer->launches.size(), 1);
    }

    void failedRelaunchKeepsTheJob()
    {
        m_computer->launchSucceeds = false;
        MacMigration migration(m_computer->environment());
        migration.begin(false);
        QVERIFY(QFileInfo::exists(migration.sessionFile()));
        QVERIFY(!migration.restarting());
        // The launch error follows the fixed text. As the launch failed, termination is not asked
        // for, and the program stays open to show the problem.
        QCOMPARE(migration.problemText(), MacMigration::relaunchText + "No such file");
        QCOMPARE(m_computer->terminations, 0);
        // A new computer makes no key of its own when it begins. It gets one with the link or code
        // from the old computer.
        QVERIFY(!DeviceSecret::load(MacMigration::sessionAccount(migration.job()->id)));
    }

    void linkReading_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        const QString typed = "00112233445566778899aabbccddeeff";
        // Space and line break around a pasted address are dropped, and the scheme may be left
        // out.
        QTest::newRow("bare address, typed code") << " 192.0.2.10:52000 \n" << typed << "" << "192.0.2.10" << 52000;
        // The code after # wins over the typed one, and capital hex digits read the same as small
        // ones.
        QTest::newRow("link code wins") << "kivora-migrate://192.0.2.10:52000#00112233445566778899AABBCCDDEEFF"
                                        << "ffffffffffffffffffffffffffffffff" << "" << "192.0.2.10" << 52000;
        QTest::newRow("31 digits") << "192.0.2.10:52000#0011223344556677889aabbccddeeff" << "" << MacMigration::codeLengthText
                                   << "" << 0;
        QTest::newRow("33 digits") << "192.0.2.10:52000#00112233445566778899aabbccddeeff0" << ""
                                   << MacMigration::codeLengthText << "" << 0;
        QTest::newRow("letter after f") << "192.0.2.10:52000" << "00112233445566778899aabbccddeefg" << MacMigration::codeFormatText
                                        << "" << 0;
        // 28 digits, one é and two more digits are 31 characters but 32 bytes in UTF-8. The
        // expected failure is the format and not the length.
        QTest::newRow("non-ASCII") << "192.0.2.10:52000" << QString("00112233445566778899aabbccdd") + QString::fromUtf8("é") + "ee"
                                   << MacMigration::codeFormatText << "" << 0;
        // Port 0 cannot be connected to and 65536 is one past the 16-bit range, so both fail as a
        // bad link and are not wrapped.
        QTest::newRow("port 0") << "192.0.2.10:0" << typed << MacMigration::linkText << "" << 0;
        QTest::newRow("port too large") << "192.0.2.10:65536" << typed << MacMigration::linkText << "" << 0;
        QTest::newRow("no port") << "192.0.2.10" << typed << MacMigration::linkText << "" << 0;
        QTest::newRow("no host") << "kivora-migrate://:52000" << typed << MacMigration::linkText << "" << 0;
        QTest::newRow("other scheme") << "http://192.0.2.10:52000" << typed << MacMigration::linkText << "" << 0;
        // An empty code falls back to the stored key. None is stored in this test, so the
        // credentials are reported as missing.
        QTest::newRow("empty code, no key") << "192.0.2.10:52000" << "" << MacMigration::credentialsText << "" << 0;
    }

    void linkReading()
    {
        QFETCH(QString, address);
        QFETCH(QString, code);
        QFETCH(QString, failure);
        QFETCH(QString, host);
        QFETCH(int, port);
        m_computer->writeJob(jobOf(MigrationPhase::receiving));
        MacMigration migration(m_computer->environment());
        migration.setAddress(address);
        migration.setCode(code);
        // An empty expected failure means that nothing may be thrown. parseLink() is then called
        // again for its result, so reading a link must be repeatable.
        QCOMPARE(pairingFailureOf([&] { migration.parseLink(); }), failure);
        if (failure.isEmpty()) {
            const MacMigration::LinkTarget target = migration.parseLink();
            QCOMPARE(target.host, host);
            QCOMPARE(int(target.port), port);
            QCOMPARE(target.key, sessionKeyBytes);
        }
    }

    // The counterpart of the "empty code, no key" row: with a key under the job's account, the
    // address alone is enough to connect again.
    void emptyCodeUsesTheStoredKey()
    {
        const MigrationJob job = jobOf(MigrationPhase::receiving);
        m_computer->writeJob(job);
        DeviceSecret::store(sessionKeyBytes, MacMigration::sessionAccount(job.id));
        MacMigration migration(m_computer->environment());
        migration.setAddress("192.0.2.10:52000");
        QCOMPARE(migration.parseLink().key, sessionKeyBytes);
    }

    void shareLinkShowsOnlyWhenAllowed()
    {
        MigrationJob job = jobOf(MigrationPhase::sending);
        m_computer->writeJob(job);
        MacMigration migration(m_computer->environment());
        migration.setReadyPort(52000);
        migration.setServiceCode(QString::fromLatin1(sessionKeyBytes.toHex()));
        // Port and code are both set, so being locked is the single reason left for showing no
        // link.
        QCOMPARE(migration.shareLink(), std::nullopt); // locked
        migration.setUnlocked(true);
        const QString link = migration.shareLink().value_or(QString());
        QCOMPARE(link, "kivora-migrate://" + MacMigration::linkHost() + ":52000#00112233445566778899aabbccddeeff");
        // The link reads back on the other side.
        migration.setAddress(link);
        QCOMPARE(migration.parseLink().port, quint16(52000));
        migration.setReadyPort(std::nullopt);
        QCOMPARE(migration.shareLink(), std::nullopt);
        migration.setReadyPort(52000);
        // The port is ready again, so the missing link is due to the archived handoff. Data that
        // has been handed over is not offered a second time.
        job.handoff.phase = MigrationHandoff::Phase::archived;
        migration.saveJob(job);
        QCOMPARE(migration.shareLink(), std::nullopt);
    }

    void testLinkHostTakesOnlyLoopback_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("taken");
        // Literal loopback addresses are taken. "localhost" is refused although it usually leads
        // to the same place, because it is a name that has to be looked up.
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("interface address") << "192.0.2.10" << false;
        QTest::newRow("host name") << "localhost" << false;
        QTest::newRow("empty") << "" << false;
    }

    void testLinkHostTakesOnlyLoopback()
    {
        QFETCH(QString, host);
        QFETCH(bool, taken);
        const QString ownHost = MacMigration::linkHost();
        // The override is static and would outlive this test. The guard clears it even when a
        // QCOMPARE fails and returns early.
        const auto restore = qScopeGuard([] { MacMigration::useLinkHostForTests(std::nullopt); });
        QCOMPARE(MacMigration::useLinkHostForTests(host), taken);
        // A refused host must leave the earlier value in place and not clear it or store it
        // halfway.
        QCOMPARE(MacMigration::linkHost(), taken ? host : ownHost);
        MacMigration::useLinkHostForTests(std::nullopt);
        QCOMPARE(MacMigration::linkHost(), ownHost);
    }

    // MARK: What the banner writes

    void rateTexts_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("below one") << 0.4 << "0 B/s";
        QTest::newRow("negative") << -3.0 << "0 B/s";
        // Truncated and not rounded: 999.9 gives 999, where rounding would show 1000 B/s just
        // below the step to KB. The steps are thousands, so 1,500,000 gives 1.5 MB/s.
        QTest::newRow("bytes truncated") << 999.9 << "999 B/s";
        QTest::newRow("one kilobyte") << 1000.0 << "1 KB/s";
        QTest::newRow("megabytes") << 1'500'000.0 << "1.5 MB/s";
        QTest::newRow("gigabytes") << 2'000'000'000.0 << "2 GB/s";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "估算中";
    }

    void rateTexts()
    {
        QFETCH(double, rate);
        QFETCH(QString, expected);
        // Fixes the decimal point, since another default locale could write 1.5 with a comma.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(MacMigration::rateText(rate), expected);
        QCOMPARE(MacMigration::rateText(std::nullopt), QString("估算中"));
    }

    void remainingTexts_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        // Seconds are rounded up, so 59.2 becomes 60, which is written as one minute.
        QTest::newRow("rounded up to a minute") << 59.2 << "1分钟";
        // 3725 is 3600 + 2 × 60 + 5. Hours and minutes fill the two places and the 5 seconds are
        // dropped. In the next row, 3605 has no minutes, so the seconds take the second place.
        QTest::newRow("two units at most") << 3725.0 << "1小时 2分钟";
        QTest::newRow("zero units left out") << 3605.0 << "1小时 5秒";
        // Exactly 86400 seconds still reads as 24 hours; half a second more passes the limit and
        // gives the text for longer times.
        QTest::newRow("a whole day") << 86400.0 << "24小时";
        QTest::newRow("past a day") << 86400.5 << "超过 24 小时";
        QTest::newRow("not a number") << std::nan("") << "估算中";
    }

    void remainingTexts()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(MacMigration::remainingText(seconds), expected);
    }

    // MARK: Pause and unlock

    void pauseNeedsARunningTransfer()
    {
        MigrationJob job = jobOf(MigrationPhase::receiving);
        m_computer->writeJob(job);
        MacMigration migration(m_computer->environment());
        bool cancelled = false;
        migration.startTask([&]() -> QCoro::Task<> {
            // Looks for the cancellation every 5 ms and throws once it is seen, so the task ends
            // the way a cancelled transfer does.
            while (!migration.taskCancellation().isCancelled())
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            cancelled = true;
            throw OperationCancelled();
        });
        // A running task alone cannot be paused. The transfer counts as running once there is a
        // throughput, which is set next.
        migration.pause(); // no rate estimate yet
        QVERIFY(!migration.isPaused());
        migration.setThroughput(MigrationThroughput(0, std::chrono::nanoseconds(0)));
        QVERIFY(migration.isTransferring());
        migration.pause();
        // Paused at once, before the task has noticed. The status follows later, when the task has
        // thrown and ended, so it is checked after the wait.
        QVERIFY(migration.isPaused());
        QCOMPARE(migration.throughput().has_value(), false);
        QTRY_VERIFY(!migration.busy());
        QVERIFY(cancelled);
        QCOMPARE(migration.status(), MacMigration::pausedText);
    }

    void pausedProgressIsKept()
    {
        MigrationJob job = jobOf(MigrationPhase::receiving);
        m_computer->writeJob(job);
        MacMigration migration(m_computer->environment());
        // Set in memory and then saved. The check reads the session file, since a pause has to
        // survive the end of the program.
        migration.setProgress(MigrationProgress{9, 1, 2, 0});
        migration.savePausedProgress();
        QCOMPARE(MigrationJob::decode(AtomicFile::read(migration.sessionFile())).pausedProgress,
                 (MigrationProgress{9, 1, 2, 0}));
    }

    void unlock()
    {
        MigrationJob job = jobOf(MigrationPhase::completed);
        m_computer->writeJob(job);
        MacMigration migration(m_computer->environment());
        // Without a PIN record even an empty entry unlocks, and a completed job then shows the
        // text for data that has arrived.
        QCOMPARE(migrationFailureOf(migration.unlock("")), QString()); // no parent PIN: nothing asked
        QVERIFY(migration.unlocked());
        QCOMPARE(migration.status(), MacMigration::arrivedText);

        parentPIN().save();
        MacMigration withPIN(m_computer->environment());
        QCOMPARE(migrationFailureOf(withPIN.unlock("1111")), QString("管理员 PIN 不正确。"));
        QVERIFY(!withPIN.unlocked());
        // The wrong attempt is read back from the stored record, so building a new object does not
        // start the count again.
        QCOMPARE(LocalPIN::load().attempts.failures, qint64(1));
        QCOMPARE(migrationFailureOf(withPIN.unlock("2468")), QString());
        QVERIFY(withPIN.unlocked());
        // An object without a job refuses even the right PIN, as there is nothing to unlock.
        QCOMPARE(migrationFailureOf(MacMigration(true).unlock("2468")), MacMigration::noJobText);
    }

private:
    // Held by pointer, so that init() can build a new computer for each run and cleanup() can
    // delete its folder right after it.
    std::unique_ptr<MigrationComputer> m_computer;
};

} // namespace

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included below, after
// the class is complete; the test slots are found through it.
KIVORA_REGISTER_TEST(MacMigrationTest)
#include "MacMigrationTest.moc"
