/*
 * Checks how DeviceHealth records device events, notices that the previous run did not end
 * normally, and reports a status snapshot. HealthFixture supplies a clock set by hand, a
 * preferences file, a journal and a marker path, and Computer stands in for the machine through
 * callbacks. The preferences and the marker outlive a DeviceHealth object, so building a second
 * one on the same fixture plays the next launch. Events go both to the stored list and to the
 * journal, and the tests compare the two.
 */
#include "KivoraCore/Activity/ActivityLog.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/Foundation/Json.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

/// 2024-01-15 10:42:37 UTC.
constexpr double startTime = 1705315357.0;

/// What the monitor reads of the computer, changeable by the test.
struct Computer {
    // Empty means that it could not be found out, which differs from false. The defaults of this
    // and the next field describe a computer at which the start-up check records nothing.
    std::optional<bool> administrator = false;
    bool loginItem = true;
    DeviceHealth::Playback playback;
    bool library = false;

    // The callbacks hold this pointer, so a field changed later is seen at the next read, and the
    // Computer must stay in place while a DeviceHealth uses them. The order is fixed:
    // administrator, login item, system name, playback, library.
    DeviceHealth::Sources sources()
    {
        return {[this] { return administrator; }, [this] { return loginItem; },
                [] { return QStringLiteral("Debian GNU/Linux 12 (bookworm)"); }, [this] { return playback; },
                [this] { return library; }};
    }
};

// Pairs the static AppPaths::configure calls through constructor and destructor, so the setting is
// put back even when a failed check leaves the test early.
struct HealthFixture {
    HealthFixture() { AppPaths::configure(true); }
    ~HealthFixture() { AppPaths::configure(false); }

    /// (action, detail, module) of every journal line, oldest first.
    QList<QStringList> journalLines() const
    {
        // No file counts as no lines.
        QFile file(AppPaths::dataRoot() + u'/' + QLatin1String(ActivityLog::fileName));
        QList<QStringList> lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        // The piece after the last newline is empty and parses to an empty object. The check below
        // skips it, together with anything else that is not a JSON object.
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject json = QJsonDocument::fromJson(line).object();
            if (!json.isEmpty())
                lines.append({json.value("action").toString(), json.value("detail").toString(),
                              json.value("loggedModule").toString()});
        }
        return lines;
    }

    // Oldest first, as events are kept, so tests can compare content and order at once.
    QStringList messages(const DeviceHealth &health) const
    {
        QStringList list;
        for (const DeviceEvent &event : health.events())
            list.append(event.message);
        return list;
    }

    // The members below are built in the order written and depend on it: scopedClock needs clock,
    // defaults needs folder, and journal needs defaults.
    ManualClock clock{startTime};
    ScopedClock scopedClock{clock};
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("preferences.json"))};
    MacActivityLog journal{defaults};
    // The fixture does not make the data folder, yet the marker has to exist after startUpCheck.
    QString marker = folder.filePath(QStringLiteral("data/deviceHealth.running"));
    Computer computer;
};

} // namespace

class DeviceHealthTest : public QObject {
    Q_OBJECT

private slots:
    // The cases surround the limit of 300 seconds: at 299 the repeat is still dropped, at exactly
    // 300 it is recorded again.
    void repeatsWithinFiveMinutesAreDropped_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("recorded");
        QTest::newRow("10 s") << 10.0 << 1;
        QTest::newRow("299 s") << 299.0 << 1;
        QTest::newRow("300 s") << 300.0 << 2;
        QTest::newRow("301 s") << 301.0 << 2;
    }

    void repeatsWithinFiveMinutesAreDropped()
    {
        QFETCH(double, gap);
        QFETCH(int, recorded);
        HealthFixture fixture;
        DeviceHealth health(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        health.record(QStringLiteral("管理员 PIN 连续输错，已锁定"));
        fixture.clock.advance(gap);
        health.record(QStringLiteral("管理员 PIN 连续输错，已锁定"));
        QCOMPARE(health.events().size(), recorded);
        const QList<QStringList> lines = fixture.journalLines();
        // A dropped repeat must leave no trace in the journal either, so both counts have to
        // agree.
        QCOMPARE(lines.size(), recorded);
        QCOMPARE(lines.first(), (QStringList{"设备安全事件", "管理员 PIN 连续输错，已锁定", "security"}));
        // A dropped repeat does not move the date of the first event. With a gap of 299 the last
        // date stays at startTime, with 300 it is startTime + 300.
        QCOMPARE(health.events().last().date, Date::fromUnixSeconds(startTime + (recorded == 2 ? gap : 0)));
    }

    // The limit compares the message text, so another message one second later is not held back.
    void aDifferentMessageIsRecordedAtOnce()
    {
        HealthFixture fixture;
        DeviceHealth health(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        health.record(QStringLiteral("甲"));
        fixture.clock.advance(1);
        health.record(QStringLiteral("乙"));
        QCOMPARE(fixture.messages(health), (QStringList{"甲", "乙"}));
    }

    // Covers a clock that was set back after an event was stored. The event lies 3600 seconds
    // ahead, so the gap is negative, which counts as less than 300 and drops the repeat until 300
    // seconds after the stored date.
    void anEventDatedInTheFutureBlocksItsMessage()
    {
        HealthFixture fixture;
        const Date future = Date::fromUnixSeconds(startTime + 3600);
        // Writes the event straight into the preferences, past the journal. For that reason the
        // journal has one line at the end while the list has two events.
        fixture.defaults.set(DeviceHealth::eventsKey,
                             Json::serialize(Json::encode(QList<DeviceEvent>{DeviceEvent::create("甲", future)})));
        // Built after the preferences are filled, so that it loads the stored event.
        DeviceHealth health(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        health.record(QStringLiteral("甲"));
        fixture.clock.setWallTime(startTime + 3600 + 299);
        health.record(QStringLiteral("甲"));
        QCOMPARE(health.events().size(), 1);
        fixture.clock.setWallTime(startTime + 3600 + 300);
        health.record(QStringLiteral("甲"));
        QCOMPARE(health.events().size(), 2);
        QCOMPARE(fixture.journalLines().size(), 1);
    }

    void theLast30EventsAreKeptAndStored()
    {
        HealthFixture fixture;
        {
            DeviceHealth health(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
            // The numbers make 31 different messages. Equal ones would be dropped as repeats,
            // since the clock stands still here. One more than the limit pushes out "1", the
            // oldest.
            for (int i = 1; i <= 31; ++i)
                health.record(QString::number(i));
            QCOMPARE(health.events().size(), 30);
            QCOMPARE(health.events().first().message, QStringLiteral("2"));
            QCOMPARE(health.events().last().message, QStringLiteral("31"));
            const QJsonArray stored = Json::parse(fixture.defaults.data(DeviceHealth::eventsKey)).toArray();
            QCOMPARE(stored.size(), 30);
            // QJsonObject returns its keys sorted, so this order says nothing about the order of
            // writing.
            QCOMPARE(stored.first().toObject().keys(), (QStringList{"date", "id", "message"}));
            // Dates are stored as seconds since the reference date, not since 1970. The clock has
            // not moved, so the first event has the present time.
            QCOMPARE(stored.first().toObject().value("date").toDouble(), Date::now().secondsSinceReferenceDate());
        }
        // A new run reads the same 30 back.
        DeviceHealth next(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        QCOMPARE(next.events().size(), 30);
        QCOMPARE(next.events().first().message, QStringLiteral("2"));
    }

    // Three ways to be unusable: bytes that are no JSON, JSON whose entry lacks the date and id,
    // and a string where bytes are expected, although its text would be a valid empty list.
    void unreadableStoredEventsCountAsNone_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("not JSON") << QVariant(QByteArray("garbage"));
        QTest::newRow("not events") << QVariant(QByteArray("[{\"message\":\"x\"}]"));
        QTest::newRow("a string") << QVariant(QStringLiteral("[]"));
    }

    void unreadableStoredEventsCountAsNone()
    {
        QFETCH(QVariant, stored);
        HealthFixture fixture;
        fixture.defaults.set(DeviceHealth::eventsKey, stored);
        DeviceHealth health(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        QVERIFY(health.events().isEmpty());
        // Loading must not write. The unreadable value stays as it was until the next event
        // replaces it with a new list of one.
        QCOMPARE(fixture.defaults.object(DeviceHealth::eventsKey), stored);
        health.record(QStringLiteral("甲"));
        QCOMPARE(Json::parse(fixture.defaults.data(DeviceHealth::eventsKey)).toArray().size(), 1);
    }

    void aLaunchAfterACrashRecordsItFirst()
    {
        HealthFixture fixture;
        // This field and the next give the start-up check two things to record.
        fixture.computer.administrator = true;
        fixture.computer.loginItem = false;
        {
            DeviceHealth first(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
            first.startUpCheck();
            // Administrator first, then login item: the order of the checks is part of what is
            // tested.
            QCOMPARE(fixture.messages(first), (QStringList{DeviceHealth::administratorMessage,
                                                           DeviceHealth::loginItemMessage}));
            // The marker stays while the app runs and is removed by recordNormalExit, which this
            // run does not call. The next launch finds it and takes it as a sign of an unclean
            // end.
            QVERIFY(QFile::exists(fixture.marker));
        }
        // The first run ended without its exit step.
        fixture.clock.advance(600);
        DeviceHealth second(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        second.startUpCheck();
        // The first two events are those of the first run, loaded from the preferences. The clock
        // moved 600 seconds, past the limit of 300, so both findings are recorded again, after the
        // unclean exit.
        QCOMPARE(fixture.messages(second).mid(2),
                 (QStringList{DeviceHealth::uncleanExitMessage, DeviceHealth::administratorMessage,
                              DeviceHealth::loginItemMessage}));
    }

    void aLaunchAfterANormalExitRecordsNothing()
    {
        HealthFixture fixture;
        {
            DeviceHealth first(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
            first.startUpCheck();
            first.recordNormalExit();
            QVERIFY(!QFile::exists(fixture.marker));
        }
        // A normal exit goes to the journal alone, under lifecycle instead of security and with an
        // empty detail.
        QCOMPARE(fixture.journalLines(), (QList<QStringList>{{"应用正常退出", "", "lifecycle"}}));
        DeviceHealth second(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        second.startUpCheck();
        QVERIFY(second.events().isEmpty());
        // The second start puts the marker back, so that a crash of this run would be noticed too.
        QVERIFY(QFile::exists(fixture.marker));
    }

    // The limit also holds across launches, because it compares with the events read back from the
    // preferences. The second launch comes 60 seconds after the first and adds nothing.
    void twoLaunchesWithinFiveMinutesRecordOnce()
    {
        HealthFixture fixture;
        fixture.computer.administrator = true;
        fixture.computer.loginItem = false;
        for (int launch = 0; launch < 2; ++launch) {
            DeviceHealth health(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
            health.startUpCheck();
            // Without this step the second launch would find the marker and record an unclean
            // exit.
            health.recordNormalExit();
            fixture.clock.advance(60);
        }
        // Loads the stored events without a start-up check, which could add some.
        DeviceHealth last(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        QCOMPARE(fixture.messages(last), (QStringList{DeviceHealth::administratorMessage,
                                                      DeviceHealth::loginItemMessage}));
    }

    void anUnknownAdministratorIsNeitherRecordedNorReported()
    {
        HealthFixture fixture;
        fixture.computer.administrator = std::nullopt;
        DeviceHealth health(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        health.startUpCheck();
        QVERIFY(health.events().isEmpty());
        // An unknown value is left out of the JSON, so a reader can tell it from false.
        QVERIFY(!health.snapshot(false).toJson().toObject().contains("administrator"));
        // Read once: the run keeps what it found at start.
        fixture.computer.administrator = true;
        QCOMPARE(health.administrator(), std::nullopt);
    }

    // The set activity is the same in all cases, so the expected text shows which source wins.
    // Without playback included, the snapshot says idle even though an activity is set; while
    // resting, it shows the set activity; otherwise it shows the minutes left.
    void snapshotActivity_data()
    {
        QTest::addColumn<bool>("includePlayback");
        QTest::addColumn<bool>("resting");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<QString>("activity");
        QTest::newRow("not this child, playing") << false << false << qint64(600) << "空闲";
        QTest::newRow("resting") << true << true << qint64(0) << "阅读练习";
        // Minutes are whole and rounded down: 59 / 60 gives 0 and 125 / 60 gives 2.
        QTest::newRow("59 s left") << true << false << qint64(59) << "观看中 · 剩余 0 分钟";
        QTest::newRow("125 s left") << true << false << qint64(125) << "观看中 · 剩余 2 分钟";
    }

    void snapshotActivity()
    {
        QFETCH(bool, includePlayback);
        QFETCH(bool, resting);
        QFETCH(qint64, remaining);
        QFETCH(QString, activity);
        HealthFixture fixture;
        fixture.computer.playback = {resting, remaining};
        DeviceHealth health(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        // Idle is the state before any activity is set.
        QCOMPARE(health.activity(), QStringLiteral("空闲"));
        health.setActivity(QStringLiteral("阅读练习"));
        QCOMPARE(health.snapshot(includePlayback).activity, activity);
    }

    void snapshotRoundTripsUnderItsKeys()
    {
        HealthFixture fixture;
        fixture.computer.administrator = true;
        fixture.computer.library = true;
        DeviceHealth health(fixture.defaults, fixture.journal, fixture.marker, fixture.computer.sources());
        health.record(QStringLiteral("甲"));
        const DeviceStatus status = health.snapshot(false);
        // Taken at 10:42:37, observed at 10:42:00.
        QCOMPARE(status.observedAt, Date::fromUnixSeconds(1705315320.0));
        QCOMPARE(status.administrator, true);
        QCOMPARE(status.loginItem, true);
        QCOMPARE(status.libraryAvailable, true);
        // Has no value here, which is why its key is missing from the list of JSON keys below.
        QCOMPARE(status.freeVideoUsage, std::nullopt);
        QCOMPARE(status.macOS, QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        QCOMPARE(status.securityEvents, health.events());
        const QJsonObject json = status.toJson().toObject();
        QCOMPARE(json.keys(), (QStringList{"activity", "administrator", "libraryAvailable", "loginItem", "macOS",
                                           "observedAt", "securityEvents"}));
        // The JSON counts from the reference date, so the offset between it and 1970 is taken off
        // the Unix time.
        QCOMPARE(json.value("observedAt").toDouble(), 1705315320.0 - Date::unixEpochOffset);
        // Goes through real JSON text and back. Equality of the whole status also covers the
        // events and the value left out.
        QCOMPARE(DeviceStatus::fromJson(Json::parse(Json::serialize(json))), status);

        fixture.computer.library = false;
        // The library is asked again for each snapshot, unlike the administrator, which keeps the
        // answer from the start.
        QCOMPARE(health.snapshot(false).libraryAvailable, false);
    }
};

KIVORA_REGISTER_TEST(DeviceHealthTest)
#include "DeviceHealthTest.moc"
