// The activity log's upload pass: journal lines written on this computer reach its
// family's activity zone batch by batch, on a real cloud folder and a real journal.
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/FamilyCloud/FamilyActivitySamples.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Drives a real MacActivityLog: writeSignIns adds journal lines, runPass uploads them, and the
// tests compare the cloud's records with the cursor kept in the defaults. Time comes from a manual
// clock, so retry delays pass without waiting.
class ActivityLogUploadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HouseholdCloud> m_cloud;
    std::unique_ptr<ActivityFamily> m_family;
    // Points into m_family, so it is valid from init until cleanup destroys the family.
    PairedComputer *m_mac = nullptr;
    std::unique_ptr<UserDefaults> m_defaults;
    // The log is given a plain pointer to this session, so the session must outlive it.
    std::unique_ptr<ChildSession> m_session;
    std::unique_ptr<MacActivityLog> m_log;
    // Shared by the whole class and not set back: time advanced in one test stays advanced in the
    // next.
    ManualClock m_clock;
    std::unique_ptr<ScopedClock> m_scopedClock;

    void writeSignIns(int count)
    {
        for (int i = 0; i < count; ++i)
            QVERIFY(m_log->record(QStringLiteral("小明"), QStringLiteral("孩子登录"), QString::number(i), nullptr,
                                  ActivityModule::childSession));
    }

    /// Starts a pass and waits for its end (the syncing flag falls).
    void runPass()
    {
        // The signal also marks the start of a pass. The wait below begins after startCloudSync
        // has returned, and the flag is checked as well, so that the start is not taken for the
        // end.
        QSignalSpy ended(m_log.get(), &MacActivityLog::syncingChanged);
        m_log->startCloudSync(m_mac->binding, *m_mac->side);
        // A pass may be held by the retry window or be over already. Waiting then would run into
        // the 60 seconds and fail.
        if (m_log->syncing())
            QVERIFY(ended.wait(60000) && !m_log->syncing());
    }

    /// The ids of the lines the upload hands over, in journal order.
    QStringList journalIDs()
    {
        QStringList ids;
        // Reads from the beginning of the journal, with a limit far above what the tests write.
        // Event ids are not known beforehand, so a test that wants one record refused has to look
        // its id up here.
        const auto batch = m_log->openLog().eventsAfter(std::nullopt, m_mac->binding.family, m_mac->device,
                                                        m_mac->binding.family, {}, 100000);
        for (const FamilyActivityEvent &event : batch->events)
            ids << event.id;
        return ids;
    }

    std::optional<ActivityLogCursor> cursor()
    {
        // The key is derived from the binding. Empty data counts as no cursor, which is how the
        // tests see that a pass has saved nothing.
        const QByteArray stored = m_defaults->data(MacActivityLog::deviceCursorKey(m_mac->binding));
        if (stored.isEmpty())
            return std::nullopt;
        return ActivityLogCursor::fromJson(Json::parse(stored));
    }

private slots:
    void initTestCase()
    {
        AppPaths::configure(true);
        // Set once for the class, and taken back in cleanupTestCase so that it does not outlive
        // these tests.
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
    }

    void cleanupTestCase() { Keychain::setSharedBackendForTesting(nullptr); }

    void init()
    {
        // Removes the journal of the test before. Its lines would otherwise be uploaded too and
        // upset the counts and file sizes. This has to happen before the log is created.
        QDir(AppPaths::dataRoot()).removeRecursively();
        m_scopedClock = std::make_unique<ScopedClock>(m_clock);
        m_cloud = std::make_unique<HouseholdCloud>();
        m_family = std::make_unique<ActivityFamily>(*m_cloud);
        m_mac = &m_family->addComputer();
        // Lies in the cloud's own folder, so each test begins without a cursor or family keys.
        m_defaults = std::make_unique<UserDefaults>(m_cloud->folder() + "/mac-defaults.json");
        m_session = std::make_unique<ChildSession>(false);
        m_log = std::make_unique<MacActivityLog>(*m_defaults);
        m_log->setSession(m_session.get());
    }

    void cleanup()
    {
        // The log goes first, as it uses the session, the defaults and the computer's side of the
        // family. The clock is given back last.
        m_log.reset();
        m_session.reset();
        m_family.reset();
        m_cloud.reset();
        m_scopedClock.reset();
    }

    void aPassUploadsTheBacklogInBatchesAndKeepsTheFamilies()
    {
        writeSignIns(250);
        runPass();
        QCOMPARE(m_log->syncProblem(), std::nullopt);
        QCOMPARE(m_family->publishedIDs(*m_mac).size(), 250);
        // The offset is a byte position in the journal; being equal to the file's size means that
        // every line was passed.
        QCOMPARE(cursor()->offset, QFileInfo(AppPaths::dataRoot() + "/activity.jsonl").size());
        QCOMPARE(m_defaults->string(MacActivityLog::firstFamilyKey), uuidText(m_family->family()));
        QCOMPARE(m_defaults->string(MacActivityLog::currentFamilyKey), uuidText(m_family->family()));
        // Learning lines stay on this computer; the cursor still moves past them.
        QVERIFY(m_log->record("小明", "使用模块", "正在练习打字", nullptr, ActivityModule::typing));
        runPass();
        QCOMPARE(m_family->publishedIDs(*m_mac).size(), 250);
        QCOMPARE(cursor()->offset, QFileInfo(AppPaths::dataRoot() + "/activity.jsonl").size());
    }

    void aRefusedBatchKeepsTheCursorAndTheWindowHoldsTheNextPass()
    {
        writeSignIns(250);
        const QStringList ids = journalIDs();
        // Index 150 falls in the second batch of a hundred (100 to 199). The 30 is the delay in
        // seconds that the service asks for.
        CloudFaults(m_cloud->folder())
            .failRecord(CloudOperation::ModifyRecords, "device-audit-" + ids.at(150), CloudErrorCode::ZoneBusy, 30.0);
        runPass();
        QVERIFY(m_log->syncProblem()->startsWith(QStringLiteral("操作日志等待同步：")));
        QVERIFY(m_log->retryWindow().isWaiting());
        const qint64 afterFirstBatch = cursor()->offset;
        // 100 from the first batch and 99 from the second. The third batch is not sent after the
        // failure, or there would be 249.
        QCOMPARE(m_family->publishedIDs(*m_mac).size(), 199); // the second batch saved all but one
        // While the window waits no pass starts.
        m_log->startCloudSync(m_mac->binding, *m_mac->side);
        QVERIFY(!m_log->syncing());
        // Exactly the delay that was asked for: the window must be open at its end and not just
        // after it.
        m_clock.advance(30);
        runPass();
        QCOMPARE(m_log->syncProblem(), std::nullopt);
        // The second batch is sent again from the kept cursor. Its 99 stored records count as
        // delivered, the refused one is added and the last 50 follow.
        QCOMPARE(m_family->publishedIDs(*m_mac).size(), 250);
        QVERIFY(cursor()->offset > afterFirstBatch);
    }

    void theNextPassWaitsForTheServicesDelay_data()
    {
        QTest::addColumn<bool>("wholeRequest"); // else one record of the batch is refused
        QTest::addColumn<int>("codeValue");
        QTest::addColumn<double>("retryAfter"); // negative: none
        QTest::addColumn<double>("waitsFor");   // 0: the next pass may start at once
        QTest::newRow("rate limited for 30 s") << true << int(CloudErrorCode::RequestRateLimited) << 30.0 << 30.0;
        QTest::newRow("service unavailable, no delay") << true << int(CloudErrorCode::ServiceUnavailable) << -1.0 << 0.0;
        // A delay of zero must act like no delay: the problem is reported, but no window is
        // opened.
        QTest::newRow("a zero delay") << true << int(CloudErrorCode::RequestRateLimited) << 0.0 << 0.0;
        QTest::newRow("one record in a busy zone for 45 s") << false << int(CloudErrorCode::ZoneBusy) << 45.0 << 45.0;
        QTest::newRow("one record over quota, no delay") << false << int(CloudErrorCode::QuotaExceeded) << -1.0 << 0.0;
    }

    void theNextPassWaitsForTheServicesDelay()
    {
        QFETCH(bool, wholeRequest);
        QFETCH(int, codeValue);
        const auto code = CloudErrorCode(codeValue);
        QFETCH(double, retryAfter);
        QFETCH(double, waitsFor);
        writeSignIns(5);
        // Keeps "no delay given" apart from a delay of zero, which a plain number could not do.
        const std::optional<double> delay = retryAfter < 0 ? std::nullopt : std::optional(retryAfter);
        CloudFaults faults(m_cloud->folder());
        // The delay can come with the failure of the whole request or with that of a single
        // record, and the log must respect it in both places. Index 3 is the fourth of the five
        // lines.
        if (wholeRequest)
            faults.failNext(CloudOperation::ModifyRecords, code, 1, delay);
        else
            faults.failRecord(CloudOperation::ModifyRecords, "device-audit-" + journalIDs().at(3), code, delay);
        runPass();
        QVERIFY(m_log->syncProblem() && m_log->syncProblem()->startsWith(QStringLiteral("操作日志等待同步：")));
        QCOMPARE(m_log->retryWindow().isWaiting(), waitsFor > 0);
        if (waitsFor > 0) {
            // Tests both sides of the limit: with 30 seconds the pass is held at 29.5 and allowed
            // at 30.
            m_clock.advance(waitsFor - 0.5);
            m_log->startCloudSync(m_mac->binding, *m_mac->side);
            QVERIFY(!m_log->syncing());
            m_clock.advance(0.5);
        }
        runPass();
        QCOMPARE(m_log->syncProblem(), std::nullopt);
        QCOMPARE(m_family->publishedIDs(*m_mac).size(), 5);
        QCOMPARE(cursor()->offset, QFileInfo(AppPaths::dataRoot() + "/activity.jsonl").size());
    }

    void aResetPassNeitherSavesNorReports()
    {
        writeSignIns(5);
        // Keeps the upload on its way for 300 ms, so that the reset comes in the middle of the
        // pass.
        CloudFaults(m_cloud->folder()).delayNext(CloudOperation::ModifyRecords, 300);
        m_log->startCloudSync(m_mac->binding, *m_mac->side);
        QVERIFY(m_log->syncing());
        m_log->resetCloudBinding();
        QVERIFY(!m_log->syncing());
        QVERIFY(!m_defaults->contains(MacActivityLog::currentFamilyKey));
        // The reset forgets the current family but keeps the first one.
        QVERIFY(m_defaults->contains(MacActivityLog::firstFamilyKey));
        QCOMPARE(cursor(), std::nullopt);
        // The next pass sends the same lines again; the cloud takes them once.
        runPass();
        QCOMPARE(m_family->publishedIDs(*m_mac).size(), 5);
        QCOMPARE(m_log->syncProblem(), std::nullopt);
        QVERIFY(cursor());
    }

    void aPassWhoseLogWentAwayStopsQuietly()
    {
        writeSignIns(3);
        CloudFaults(m_cloud->folder()).delayNext(CloudOperation::ModifyRecords, 200);
        m_log->startCloudSync(m_mac->binding, *m_mac->side);
        QVERIFY(m_log->syncing());
        // Destroys the log while its pass still waits for the cloud. The computer's side belongs
        // to the family and lives on, so the request can finish.
        m_log.reset();
        // The save goes through; the pass then resumes without its log and saves nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_family->publishedIDs(*m_mac).size(), 3, 20000);
        // One more request gives the abandoned pass time to resume and end. Checked at once, the
        // missing cursor might just mean that the pass had not got that far.
        awaitCloud(m_mac->side->accountRecordName());
        QCOMPARE(cursor(), std::nullopt);
    }

    void garbageUnderTheCursorKeyRestartsFromTheBeginning()
    {
        writeSignIns(3);
        runPass();
        m_defaults->set(MacActivityLog::deviceCursorKey(m_mac->binding), QByteArray("not json"));
        writeSignIns(1);
        runPass();
        QCOMPARE(m_log->syncProblem(), std::nullopt);
        // The three old lines are sent again with the new one. The cloud already has them, so
        // there are four records and not seven.
        QCOMPARE(m_family->publishedIDs(*m_mac).size(), 4);
    }
};

KIVORA_REGISTER_TEST(ActivityLogUploadTest)
#include "ActivityLogUploadTest.moc"
