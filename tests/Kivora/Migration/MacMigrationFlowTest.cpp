#include "Kivora/Migration/MacMigration.h"
#include "KivoraCore/Migration/MigrationHandoff.h"
#include "KivoraCore/Migration/MigrationJob.h"
#include "KivoraCore/Migration/MigrationRequest.h"
#include "KivoraCore/Migration/MigrationSnapshot.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/KeychainStatus.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace kivora;
using kivora::test::pairingFailureOf;

namespace {

/// Every file below `folder` with its bytes, by relative path.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> content;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        content.insert(QDir(folder).relativeFilePath(path), AtomicFile::read(path));
    }
    return content;
}

/// The files that travel as they are: a database travels as SQLite's consistent copy, whose
/// header may differ from the original's, so it is compared by its rows.
QMap<QString, QByteArray> plainFilesBelow(const QString &folder)
{
    QMap<QString, QByteArray> content = filesBelow(folder);
    content.removeIf([](const auto &file) { return file.key().endsWith(QLatin1String(".sqlite")); });
    return content;
}

QByteArray ticketsRow(const QString &path)
{
    sqlite3 *db = nullptr;
    QByteArray row;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT data FROM rewardState WHERE key = 'tickets'", -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            row = QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return row;
}

/// One computer of a move: its own folders, settings file and keyring. The keyring is the
/// process's shared one only while this computer's controller calls it.
struct FlowComputer {
    QTemporaryDir root;
    std::shared_ptr<MemoryKeychainBackend> keyring = std::make_shared<MemoryKeychainBackend>();
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(root.filePath("preferences.json"));
    int launches = 0;
    /// How often the controller asked the keyring for a migration session key.
    int sessionKeyReads = 0;
    std::unique_ptr<MacMigration> migration;

    void enter() const { Keychain::setSharedBackendForTesting(keyring); }

    MacMigration::Environment environment()
    {
        MacMigration::Environment env;
        env.live = root.filePath("Kivora");
        env.work = root.filePath("Kivora-Migration");
        env.defaults = defaults.get();
        const MigrationSettings::Keychain device = MigrationSettings::Keychain::device();
        const auto keyringOf = [keyring = keyring] { Keychain::setSharedBackendForTesting(keyring); };
        env.keychain.listItems = [device, keyringOf] { keyringOf(); return device.listItems(); };
        env.keychain.read = [this, device, keyringOf](const QString &account) {
            keyringOf();
            sessionKeyReads += account.startsWith(QLatin1String(DeviceSecret::Account::migrationSessionPrefix));
            return device.read(account);
        };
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
        env.launch = [this](const QStringList &, QString *) {
            ++launches;
            return true;
        };
        env.terminate = [] {};
        return env;
    }

    /// The program started again: a new controller reads the job from the work folder.
    void relaunch()
    {
        migration.reset();
        migration = std::make_unique<MacMigration>(environment());
    }

    QString live() const { return root.filePath("Kivora"); }
    QString work() const { return root.filePath("Kivora-Migration"); }
};

bool finishes(MacMigration &migration, const std::function<QCoro::Task<>()> &operation)
{
    migration.startTask(operation);
    return QTest::qWaitFor([&] { return !migration.busy(); }, 60000);
}

void writeDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE rewardState(key TEXT PRIMARY KEY, data BLOB NOT NULL);"
                          "INSERT INTO rewardState VALUES('tickets', x'7B7D');",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
}

/// Two computers in one process, over loopback: the old one serves its snapshot, the new one
/// receives, installs, and takes the old one's place.
class MacMigrationFlowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_old = std::make_unique<FlowComputer>();
        m_new = std::make_unique<FlowComputer>();
        prepareOldComputer();
    }

    void cleanup()
    {
        m_old.reset();
        m_new.reset();
        Keychain::setSharedBackendForTesting(nullptr);
    }

    void wholeMoveTakesTheOldComputersPlace()
    {
        startOldService();
        startNewJobAndReadManifest();
        QVERIFY(finishes(*m_new->migration, [this] { return m_new->migration->receive(); }));
        QCOMPARE(m_new->migration->problem(), std::nullopt);
        QCOMPARE(m_new->migration->job()->phase, MigrationPhase::completed);

        // The new computer holds the old one's data, settings, keys and parent PIN.
        QCOMPARE(plainFilesBelow(m_new->live()), plainFilesBelow(m_old->live()));
        QCOMPARE(ticketsRow(m_new->live() + "/child.sqlite"), QByteArray("{}"));
        QCOMPARE(m_new->defaults->string("ui.theme"), QString("cozyNight"));
        QVERIFY(!m_new->defaults->contains("ui.onlyOnTheNewComputer"));
        m_new->enter();
        QCOMPARE(DeviceSecret::load("ledger-hmac"), QByteArray(32, 'L'));
        QCOMPARE(LocalPIN::load().verifier, m_oldPIN.verifier);
        // Its own data waits in the work folder until it finishes.
        QCOMPARE(AtomicFile::read(m_new->work() + "/original-data/own.txt"), QByteArray("the new computer's own"));

        // The old computer handed over, cleared its snapshot and key, and stops listening.
        MacMigration &old = *m_old->migration;
        QTRY_COMPARE(old.job()->handoff.phase, MigrationHandoff::Phase::archived);
        m_old->enter();
        QCOMPARE(DeviceSecret::load(MacMigration::sessionAccount(old.job()->id)), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!old.serviceListening(), 5000);
        // The snapshot goes off the GUI thread, after the last reply.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_old->work() + "/snapshot"), 5000);
        QCOMPARE(filesBelow(m_old->live()), m_oldData); // the old computer keeps its data

        // The new computer finishes: no work folder, no key, a relaunch outside maintenance.
        const QUuid newJob = m_new->migration->job()->id;
        m_new->migration->finish();
        QVERIFY(!QFileInfo::exists(m_new->work()));
        QCOMPARE(m_new->launches, 2);
        m_new->enter();
        QCOMPARE(DeviceSecret::load(MacMigration::sessionAccount(newJob)), std::nullopt);
        m_new->relaunch();
        QVERIFY(!m_new->migration->maintenance());

        // The old computer stays retired, even once its work folder is lost.
        m_old->relaunch();
        QVERIFY(m_old->migration->maintenance());
        QCOMPARE(m_old->migration->status(), MacMigration::handedOverText);
        QVERIFY(QDir(m_old->work()).removeRecursively());
        m_old->relaunch();
        QVERIFY(m_old->migration->maintenance());
        QVERIFY(m_old->migration->retired());
        QCOMPARE(m_old->migration->status(), MacMigration::handedOverText);
        QVERIFY_THROWS_EXCEPTION(PairingFailure, m_old->migration->begin(true));
        // Its window cannot open on a job it no longer has; the attempt tells why.
        m_old->migration->unlockWindow(QStringLiteral("2468"));
        QTRY_COMPARE_WITH_TIMEOUT(m_old->migration->problemText(), MacMigration::handedOverText, 20000);
        QVERIFY(!m_old->migration->unlocked());
    }

    // A desktop keyring takes milliseconds to answer: the transfer asks it for the session key
    // once, not at every request.
    void transferReadsTheSessionKeyOnce()
    {
        startOldService();
        startNewJobAndReadManifest();
        m_new->sessionKeyReads = 0;
        QVERIFY(finishes(*m_new->migration, [this] { return m_new->migration->receive(); }));
        QCOMPARE(m_new->migration->problem(), std::nullopt);
        QVERIFY(m_new->sessionKeyReads <= 1);
    }

    // The carried settings cannot be stored: the new computer's own data and settings come
    // back byte for byte, and a second try completes.
    void failedSettingsImportRollsBack()
    {
        startOldService();
        startNewJobAndReadManifest();
        const QMap<QString, QByteArray> ownData = filesBelow(m_new->live());
        // Writing the carried ledger key fails once.
        m_new->keyring->failNext(MemoryKeychainBackend::Operation::add, KeychainStatus::interactionNotAllowed);
        QVERIFY(finishes(*m_new->migration, [this] { return m_new->migration->receive(); }));
        QCOMPARE(m_new->migration->problemText(), QString("无法保存到设备钥匙串（-25308）。"));
        QCOMPARE(m_new->migration->job()->phase, MigrationPhase::reserving);
        QCOMPARE(m_new->migration->status(), MacMigration::restoredText);
        QCOMPARE(filesBelow(m_new->live()), ownData);
        QCOMPARE(m_new->defaults->string("ui.onlyOnTheNewComputer"), QString("mine"));
        QVERIFY(!m_new->defaults->contains("ui.theme"));

        QVERIFY(finishes(*m_new->migration, [this] { return m_new->migration->receive(); }));
        QCOMPARE(m_new->migration->problem(), std::nullopt);
        QCOMPARE(m_new->migration->job()->phase, MigrationPhase::completed);
        QCOMPARE(plainFilesBelow(m_new->live()), plainFilesBelow(m_old->live()));
        QCOMPARE(ticketsRow(m_new->live() + "/child.sqlite"), QByteArray("{}"));
    }

    // A new computer stopped in the middle of the transfer (a relaunch) resumes where its
    // staged files end.
    void relaunchMidTransferResumes()
    {
        startOldService();
        startNewJobAndReadManifest();
        // Receive a part: stop after the first chunk of the large file.
        MacMigration &receiving = *m_new->migration;
        QObject guard;
        connect(&receiving, &MacMigration::progressChanged, &guard, [&] {
            if (receiving.progress() && receiving.progress()->fileOffset.value_or(0) >= 1'048'576)
                receiving.pause();
        });
        QVERIFY(finishes(receiving, [&] { return receiving.receive(); }));
        QCOMPARE(receiving.status(), MacMigration::pausedText);
        QVERIFY(receiving.job()->pausedProgress);
        QCOMPARE(receiving.job()->phase, MigrationPhase::receiving);
        m_new->relaunch();
        QVERIFY(m_new->migration->isPaused());
        unlock(*m_new);
        QVERIFY(finishes(*m_new->migration, [this] { return m_new->migration->receive(); }));
        QCOMPARE(m_new->migration->problem(), std::nullopt);
        QCOMPARE(m_new->migration->job()->phase, MigrationPhase::completed);
        QCOMPARE(plainFilesBelow(m_new->live()), plainFilesBelow(m_old->live()));
        QCOMPARE(ticketsRow(m_new->live() + "/child.sqlite"), QByteArray("{}"));
    }

    // A program killed mid-transfer continues above the number its job file keeps: that
    // number is above every request sent so far, at every moment of the move, so that
    // neither a kill nor a clock set back makes the old computer refuse it as a replay.
    void jobFileKeepsRequestNumbersAhead()
    {
        startOldService();
        startNewJobAndReadManifest();
        MacMigration &receiving = *m_new->migration;
        const QString sessionFile = m_new->work() + "/session.plist";
        qint64 checks = 0;
        QList<qint64> behind;
        QObject guard;
        connect(&receiving, &MacMigration::progressChanged, &guard, [&] {
            ++checks;
            const qint64 kept = MigrationJob::decode(AtomicFile::read(sessionFile)).requestSequence;
            if (kept < MigrationRequest::lastSequence())
                behind.append(MigrationRequest::lastSequence() - kept);
        });
        QVERIFY(finishes(receiving, [&] { return receiving.receive(); }));
        QCOMPARE(receiving.problem(), std::nullopt);
        QVERIFY(checks > 2);
        QCOMPARE(behind, QList<qint64>());
    }

    // The snapshot is walked on the thread pool: what it refuses reaches the parents with its
    // own sentence and what to do, never as a bare "std::exception".
    void oldComputerNamesTheItemThatCannotMove_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("symbolic link") << "link" << MigrationSnapshot::symbolicLinkText;
        QTest::newRow("named pipe") << "pipe" << MigrationSnapshot::specialFileText;
    }

    void oldComputerNamesTheItemThatCannotMove()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sentence);
        const QString item = m_old->live() + "/Files/odd";
        if (kind == "link")
            QVERIFY(QFile::link(m_old->live() + "/profiles.json", item));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(item).constData(), 0600), 0);
        FlowComputer &old = *m_old;
        old.relaunch();
        old.migration->begin(true);
        old.relaunch();
        unlock(old, "2468");
        MacMigration &serving = *old.migration;
        QVERIFY(finishes(serving, [&serving] { return serving.startService(); }));
        QCOMPARE(serving.problemText(),
                 sentence + "Files/odd" + QStringLiteral("。请把该项目移出 Kivora 的数据文件夹，再重新开启迁移服务。"));
        QVERIFY(!serving.readyPort());
    }

    // A file step of the new computer fails on the thread pool (a file stands where the staged
    // folder goes): the file system's sentence with the path and its code, then what to do.
    void newComputerFileFailureKeepsItsSentence()
    {
        startOldService();
        startNewJobAndReadManifest();
        AtomicFile::write(m_new->work() + "/snapshot/data/Files", "in the way", {.createParentFolder = true});
        MacMigration &receiving = *m_new->migration;
        QVERIFY(finishes(receiving, [&] { return receiving.receive(); }));
        const QString shown = receiving.problemText();
        // The file system's sentence, then the folder and the error's code in brackets.
        static const QRegularExpression fileFailure(QStringLiteral("^[^（]+。（.*/snapshot/data/Files，错误 \\d+）"));
        QVERIFY2(fileFailure.match(shown).hasMatch(), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("请点「继续迁移」再试；仍不成功可取消迁移，旧电脑上的资料不受影响。")), qPrintable(shown));
        QCOMPARE(receiving.job()->phase, MigrationPhase::receiving);
    }

    // The whole-snapshot check runs on the thread pool too: a staged file that changed after
    // it was received is named with the check's own sentence, and the job goes back to
    // receiving, which fetches that file again.
    void failedWholeSnapshotCheckKeepsItsSentence()
    {
        startOldService();
        startNewJobAndReadManifest();
        MacMigration &receiving = *m_new->migration;
        const QString staged = m_new->work() + "/snapshot/data/Files/large.bin";
        bool changed = false;
        QObject guard;
        connect(&receiving, &MacMigration::statusChanged, &guard, [&] {
            if (receiving.status() != QStringLiteral("正在校验整份快照…") || changed)
                return;
            QFile file(staged);
            changed = file.open(QIODevice::ReadWrite) && file.seek(1'048'576) && file.write("!", 1) == 1;
        });
        QVERIFY(finishes(receiving, [&] { return receiving.receive(); }));
        QVERIFY(changed);
        QCOMPARE(receiving.problemText(), MigrationSnapshot::stagedMismatchText + "data/Files/large.bin");
        QCOMPARE(receiving.job()->phase, MigrationPhase::receiving);
        QCOMPARE(filesBelow(m_new->live()).keys(), QStringList{"own.txt"});

        QVERIFY(finishes(receiving, [&] { return receiving.receive(); }));
        QCOMPARE(receiving.problem(), std::nullopt);
        QCOMPARE(receiving.job()->phase, MigrationPhase::completed);
        QCOMPARE(plainFilesBelow(m_new->live()), plainFilesBelow(m_old->live()));
    }

    // Chunk requests do not rewrite the old computer's job file each time; what they advance
    // is written with the job's next save, after which a replayed request is still refused
    // by the restarted program.
    void chunkRequestsAreRefusedAgainAfterTheNextSave()
    {
        startOldService();
        startNewJobAndReadManifest();
        MacMigration &old = *m_old->migration;
        const QList<MigrationEntry> &entries = old.manifest()->entries;
        const auto large = std::find_if(entries.cbegin(), entries.cend(),
                                        [](const MigrationEntry &entry) { return entry.path == "data/Files/large.bin"; });
        QVERIFY(large != entries.cend());
        const MigrationRequest block(MigrationRequest::Action::block, m_new->migration->job()->id, old.manifest()->id,
                                     large - entries.cbegin(), 1'048'576, qint64(0), qint64(0), QUuid::createUuid());
        const QString sessionFile = m_old->work() + "/session.plist";
        const QByteArray saved = AtomicFile::read(sessionFile);
        QCOMPARE(old.handleRequest(block).size(), 1'048'576);
        QCOMPARE(AtomicFile::read(sessionFile), saved);
        QCOMPARE(pairingFailureOf([&] { old.handleRequest(block); }), MigrationHandoff::replayedText);

        old.pauseService();
        QVERIFY(AtomicFile::read(sessionFile) != saved);
        m_old->relaunch();
        QCOMPARE(pairingFailureOf([&] { m_old->migration->handleRequest(block); }), MigrationHandoff::replayedText);
    }

    // Cancelling a received job: locked, nothing happens; unlocked, the old computer is told
    // to drop it and waits for another, and the new one keeps its own data, loses the work
    // folder and its key, and starts again.
    void cancelWithdrawsAndCleansUp()
    {
        startOldService();
        startNewJobAndReadManifest();
        MacMigration &receiving = *m_new->migration;
        const QUuid job = receiving.job()->id;
        receiving.lockWindow();
        QVERIFY(finishes(receiving, [&] { return receiving.cancel(); }));
        QVERIFY(QFileInfo::exists(m_new->work() + "/session.plist"));
        QCOMPARE(m_new->launches, 1);

        unlock(*m_new);
        QVERIFY(finishes(receiving, [&] { return receiving.cancel(); }));
        QCOMPARE(receiving.problem(), std::nullopt);
        QVERIFY(!QFileInfo::exists(m_new->work()));
        QCOMPARE(m_new->launches, 2);
        m_new->enter();
        QCOMPARE(DeviceSecret::load(MacMigration::sessionAccount(job)), std::nullopt);
        QCOMPARE(AtomicFile::read(m_new->live() + "/own.txt"), QByteArray("the new computer's own"));
        QTRY_COMPARE(m_old->migration->status(), QStringLiteral("已取消接收，等待新的连接。"));
        QCOMPARE(m_old->migration->job()->handoff.phase, MigrationHandoff::Phase::sending);
        QVERIFY(m_old->migration->serviceListening());
    }

    // A job that asked the old computer for nothing is cleaned up without a request.
    void cancelBeforeTheManifestAsksNothing()
    {
        startOldService();
        const QString serving = m_old->migration->status();
        m_new->relaunch();
        m_new->migration->begin(false);
        m_new->relaunch();
        unlock(*m_new);
        QVERIFY(finishes(*m_new->migration, [this] { return m_new->migration->cancel(); }));
        QCOMPARE(m_new->migration->problem(), std::nullopt);
        QVERIFY(!QFileInfo::exists(m_new->work()));
        QCOMPARE(m_new->launches, 2);
        QCOMPARE(m_old->migration->status(), serving);
    }

    // With the old computer out of reach, a job it holds reserved stays (so the cancel can be
    // tried again), while one it does not hold is cleaned up anyway.
    void cancelWhileTheOldComputerIsAway()
    {
        startOldService();
        startNewJobAndReadManifest();
        m_old->migration->pauseService();
        MacMigration &receiving = *m_new->migration;
        MigrationJob reserving = *receiving.job();
        reserving.phase = MigrationPhase::reserving;
        receiving.saveJob(reserving);
        QVERIFY(finishes(receiving, [&] { return receiving.cancel(); }));
        QVERIFY(receiving.problem().has_value());
        QVERIFY(QFileInfo::exists(m_new->work() + "/session.plist"));
        QCOMPARE(m_new->launches, 1);

        MigrationJob receivingAgain = *receiving.job();
        receivingAgain.phase = MigrationPhase::receiving;
        receiving.saveJob(receivingAgain);
        QVERIFY(finishes(receiving, [&] { return receiving.cancel(); }));
        QCOMPARE(receiving.problem(), std::nullopt);
        QVERIFY(!QFileInfo::exists(m_new->work()));
        QCOMPARE(m_new->launches, 2);
    }

    // The old computer can cancel only while nobody holds its hand-over: then its own data
    // stays as it was and it starts again outside maintenance.
    void oldComputerCancelsOnlyBeforeAReservation()
    {
        startOldService();
        MacMigration &old = *m_old->migration;
        MigrationJob reserved = *old.job();
        reserved.handoff.phase = MigrationHandoff::Phase::reserved;
        reserved.handoff.peer = QUuid::createUuid();
        old.saveJob(reserved);
        QVERIFY(finishes(old, [&] { return old.cancel(); }));
        old.finish();
        QVERIFY(QFileInfo::exists(m_old->work() + "/session.plist"));
        QCOMPARE(m_old->launches, 1);

        MigrationJob sending = *old.job();
        sending.handoff = MigrationHandoff();
        old.saveJob(sending);
        QVERIFY(finishes(old, [&] { return old.cancel(); }));
        QCOMPARE(old.problem(), std::nullopt);
        QVERIFY(!QFileInfo::exists(m_old->work()));
        QCOMPARE(m_old->launches, 2);
        QVERIFY(!old.serviceListening());
        QCOMPARE(filesBelow(m_old->live()), m_oldData);
        m_old->relaunch();
        QVERIFY(!m_old->migration->maintenance());
    }

private:
    void prepareOldComputer()
    {
        FlowComputer &old = *m_old;
        AtomicFile::write(old.live() + "/profiles.json", "[]", {.createParentFolder = true});
        QByteArray large(2 * 1'048'576 + 4321, '\0');
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char(i * 7 % 251);
        AtomicFile::write(old.live() + "/Files/large.bin", large, {.createParentFolder = true});
        AtomicFile::write(old.live() + "/Files/empty.txt", QByteArray(), {.createParentFolder = true});
        writeDatabase(old.live() + "/child.sqlite");
        old.defaults->set("ui.theme", "cozyNight");
        old.enter();
        DeviceSecret::store(QByteArray(32, 'L'), "ledger-hmac");
        m_oldPIN.verifier = PINVerifier::make(QStringLiteral("2468"));
        m_oldPIN.save();
        m_oldData = filesBelow(old.live());

        FlowComputer &fresh = *m_new;
        AtomicFile::write(fresh.live() + "/own.txt", "the new computer's own", {.createParentFolder = true});
        fresh.defaults->set("ui.onlyOnTheNewComputer", "mine");
    }

    void unlock(FlowComputer &computer, const QString &pin = QString())
    {
        computer.enter();
        MacMigration &migration = *computer.migration;
        migration.unlockWindow(pin);
        QTRY_VERIFY_WITH_TIMEOUT(migration.unlocked() || !migration.problemText().isEmpty(), 20000);
        QCOMPARE(migration.problemText(), QString());
    }

    void startOldService()
    {
        FlowComputer &old = *m_old;
        old.relaunch();
        old.migration->begin(true);
        QCOMPARE(old.launches, 1);
        old.relaunch();
        QVERIFY(old.migration->maintenance());
        unlock(old, "2468");
        QVERIFY(finishes(*old.migration, [&] { return old.migration->startService(); }));
        QCOMPARE(old.migration->problem(), std::nullopt);
        QTRY_VERIFY(old.migration->readyPort());
        QVERIFY(old.migration->shareLink());
    }

    void startNewJobAndReadManifest()
    {
        FlowComputer &fresh = *m_new;
        fresh.relaunch();
        fresh.migration->begin(false);
        fresh.relaunch();
        unlock(fresh);
        // The link names this computer's address; the test's loopback peer takes the same port.
        const QString link = *m_old->migration->shareLink();
        const QString code = link.section('#', 1);
        fresh.migration->setAddress("127.0.0.1:" + QString::number(*m_old->migration->readyPort()));
        fresh.migration->setCode(code);
        QVERIFY(finishes(*fresh.migration, [&] { return fresh.migration->readManifest(); }));
        QCOMPARE(fresh.migration->problem(), std::nullopt);
        QVERIFY(fresh.migration->manifest());
        QCOMPARE(fresh.migration->localCount(), qint64(0));
        QCOMPARE(fresh.migration->code(), QString());
    }

    std::unique_ptr<FlowComputer> m_old;
    std::unique_ptr<FlowComputer> m_new;
    LocalPIN m_oldPIN;
    QMap<QString, QByteArray> m_oldData;
};

} // namespace

KIVORA_REGISTER_TEST(MacMigrationFlowTest)
#include "MacMigrationFlowTest.moc"
