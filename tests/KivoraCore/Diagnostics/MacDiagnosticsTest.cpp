/*
 * Checks the rules of MacDiagnostics without a network: when it starts and closes its client,
 * which failures it passes on, and what scrub() leaves of an event. The switch tests use a fixture
 * with its own preferences file and a fake client, whose counters show what was asked of it. The
 * scrub tests take one densely filled event, alter a part and compare the outcome with the reduced
 * form. The report directory lies outside the fixture's temporary folder, so the fixture empties
 * it first.
 */
#include "KivoraCore/Diagnostics/MacDiagnostics.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/SystemInfo/SystemInfo.h"
#include "tests/KivoraCore/Diagnostics/FakeCrashClient.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using kivora::test::FakeCrashClient;
using Failure = MacDiagnostics::Failure;

namespace {

// The order of the members matters: the path of the preferences file is built from the folder,
// which must therefore be constructed first and destroyed last.
struct ReportFixture {
    // The tests check whether the directory exists, so one left by an earlier test would change
    // their result.
    ReportFixture() { QDir(MacDiagnostics::reportDirectory()).removeRecursively(); }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("preferences.json"))};
    FakeCrashClient client;
};

// The nested folder makes sure that deletion has to be recursive. The file stays empty because
// only its presence counts.
void leaveStoredReport()
{
    QVERIFY(QDir().mkpath(MacDiagnostics::reportDirectory() + "/nested"));
    QFile file(MacDiagnostics::reportDirectory() + "/old.event");
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Every field has a value, including a package path inside a home folder, so a test can tell a
// removed field from one that was never set.
CrashFrame fullFrame(const QString &address)
{
    return {address, "0x1000", "0x1200", "main", true, "/home/anna/kivora/bin/kivora"};
}

CrashStacktrace fullStack()
{
    return {{fullFrame("0x1234"), fullFrame("0x5678")}, {{"rip", "0x1234"}, {"rsp", "0x7ffd"}}};
}

// Derived from the full stack so that the two differ only in what must go: the registers and each
// frame's package. The addresses 0x1234 and 0x5678 stay.
CrashStacktrace reducedStack()
{
    CrashStacktrace stack = fullStack();
    stack.registers.clear();
    for (CrashFrame &frame : stack.frames)
        frame.package.reset();
    return stack;
}

// The message holds private text that must not survive, and the exception belongs to thread 1.
CrashException exceptionOf(const std::optional<QString> &type)
{
    return {type, QStringLiteral("secret message of /home/anna"), 1, CrashMechanism{"signal", false}, fullStack()};
}

CrashEvent incomingEvent()
{
    CrashEvent event;
    event.eventId = QStringLiteral("0123456789abcdef0123456789abcdef");
    event.timestamp = 1700000000.25;
    event.level = QStringLiteral("fatal");
    event.release = QStringLiteral("kivora@1.0");
    event.distribution = QStringLiteral("7");
    event.environment = QStringLiteral("production");
    event.message = QStringLiteral("Anna's profile failed");
    // Both contexts are there to be lost: the user entry has to vanish, and the os entry has to
    // give way to the values of the running system.
    event.contexts = {{"user", QJsonObject{{"name", "Anna"}}}, {"os", QJsonObject{{"name", "Other"}}}};
    event.exceptions = QList<CrashException>{exceptionOf(QStringLiteral("SIGSEGV"))};
    event.stacktrace = fullStack();
    // The flags are crashed, then current. Thread 1 crashed, thread 2 is current, and threads 3
    // and 4 are neither, so those two stay only if an exception names them.
    event.threads = QList<CrashThread>{{1, "main", true, false, fullStack()},
                                       {2, "worker", false, true, std::nullopt},
                                       {3, "idle", false, false, fullStack()},
                                       {4, "exception's", false, false, std::nullopt}};
    // The second image has no file name, which covers the case where there is no path to shorten.
    event.debugImages = QList<CrashDebugImage>{
        CrashDebugImage::fromJson({{"type", "elf"}, {"code_file", "/home/anna/kivora/bin/kivora"}, {"image_addr", "0x1000"}}),
        CrashDebugImage::fromJson({{"type", "elf"}, {"image_addr", "0x2000"}})};
    return event;
}

} // namespace

class MacDiagnosticsTest : public QObject {
    Q_OBJECT

private slots:
    // One test switches to isolated paths. Resetting after each test, even a failed one, keeps
    // that setting out of the next.
    void cleanup() { AppPaths::configure(false); }

    void kindsHaveTheirRawValues()
    {
        QCOMPARE(MacDiagnostics::rawValue(Failure::openTrainingStore), QStringLiteral("TrainingStoreOpenFailure"));
        QCOMPARE(MacDiagnostics::rawValue(Failure::saveTrainingResult), QStringLiteral("TrainingResultSaveFailure"));
        QCOMPARE(MacDiagnostics::rawValue(Failure::writeActivityLog), QStringLiteral("ActivityLogWriteFailure"));
        // The round trip runs over the whole list, so a kind added to it later is covered without
        // a change here.
        for (Failure failure : MacDiagnostics::allFailures)
            QCOMPARE(MacDiagnostics::failureFromRawValue(MacDiagnostics::rawValue(failure)), failure);
        // The lookup is case-sensitive: the same letters in lower case give no kind.
        QCOMPARE(MacDiagnostics::failureFromRawValue(u"activitylogwritefailure"), std::nullopt);
    }

    void theStoredSwitch_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing stored") << QVariant() << true;
        QTest::newRow("on") << QVariant(true) << true;
        QTest::newRow("off") << QVariant(false) << false;
        // Only a stored boolean can switch reporting off. The text "false" and the number 0 have
        // the wrong type, so they count as nothing stored and the default, on, applies.
        QTest::newRow("a string") << QVariant(QStringLiteral("false")) << true;
        QTest::newRow("a number") << QVariant(qint64(0)) << true;
    }

    void theStoredSwitch()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        ReportFixture fixture;
        fixture.defaults.set(MacDiagnostics::sendReportsKey, stored);
        // Has to be in place before start(), which keeps the directory when the switch is on and
        // deletes it when it is off.
        leaveStoredReport();
        MacDiagnostics diagnostics(fixture.defaults, fixture.client);
        QCOMPARE(diagnostics.isEnabled(), enabled);
        // Construction only reads the switch; the client is left alone until start().
        QCOMPARE(fixture.client.starts, 0);
        diagnostics.start();
        QCOMPARE(fixture.client.starts, enabled ? 1 : 0);
        // Switched off, the reports of earlier runs are deleted at start.
        QCOMPARE(QDir(MacDiagnostics::reportDirectory()).exists(), enabled);
    }

    void startConfiguresTheClient()
    {
        ReportFixture fixture;
        fixture.defaults.set(MacDiagnostics::endpointKey, QStringLiteral("https://reports.example.org/api/3/events"));
        MacDiagnostics diagnostics(fixture.defaults, fixture.client);
        diagnostics.start();
        // The second call must do nothing, so the count below stays at 1.
        diagnostics.start();
        QCOMPARE(fixture.client.starts, 1);
        const CrashReporterOptions &options = fixture.client.options;
        QCOMPARE(options.endpoint, QUrl(QStringLiteral("https://reports.example.org/api/3/events")));
        QCOMPARE(options.reportDirectory, AppPaths::dataRoot() + "/Diagnostics");
        QVERIFY(options.crashHandler);
        QCOMPARE(options.shutdownTimeout.count(), 0);
        QVERIFY(options.beforeSend);
        // An event without exceptions is dropped by scrub(), and the hook given to the client has
        // to refuse it likewise.
        QVERIFY(!options.beforeSend(CrashEvent{}));
    }

    void anIsolatedRunNeverStartsTheClient()
    {
        ReportFixture fixture;
        // Isolation has to be set before start(), which then leaves the client alone although the
        // switch is on.
        AppPaths::configure(true);
        MacDiagnostics diagnostics(fixture.defaults, fixture.client);
        diagnostics.start();
        QCOMPARE(fixture.client.starts, 0);
        QVERIFY(!diagnostics.report(Failure::openTrainingStore));
        // The user's choice is untouched: the switch still reads as on and nothing is written to
        // the preferences.
        QVERIFY(diagnostics.isEnabled());
        QVERIFY(!fixture.defaults.contains(MacDiagnostics::sendReportsKey));
    }

    void eachKindIsSentOncePerRun()
    {
        ReportFixture fixture;
        MacDiagnostics diagnostics(fixture.defaults, fixture.client);
        // A report before start() is refused and not remembered. If it were, the first report
        // after start() would be taken for a repeat.
        QVERIFY(!diagnostics.report(Failure::writeActivityLog));
        QVERIFY(diagnostics.reported().isEmpty());
        diagnostics.start();
        QVERIFY(diagnostics.report(Failure::writeActivityLog));
        QVERIFY(!diagnostics.report(Failure::writeActivityLog));
        QVERIFY(diagnostics.report(Failure::saveTrainingResult));
        // Each entry is the raw value of the kind and the code 1. The refused calls leave no
        // entry.
        QCOMPARE(fixture.client.captured,
                 (QStringList{"ActivityLogWriteFailure:1", "TrainingResultSaveFailure:1"}));
        // Switching off and on again starts a new count.
        diagnostics.setEnabled(false);
        QVERIFY(diagnostics.reported().isEmpty());
        QVERIFY(!diagnostics.report(Failure::writeActivityLog));
        diagnostics.setEnabled(true);
        QVERIFY(diagnostics.report(Failure::writeActivityLog));
        // Two reports from before the switch went off and one from after it came back make three.
        QCOMPARE(fixture.client.captured.size(), 3);
    }

    void switchingOffClosesTheClientAndDeletesReports()
    {
        ReportFixture fixture;
        MacDiagnostics diagnostics(fixture.defaults, fixture.client);
        diagnostics.start();
        // Left after start(), so it can only be the switch that deletes it.
        leaveStoredReport();
        QSignalSpy changes(&diagnostics, &MacDiagnostics::isEnabledChanged);
        diagnostics.setEnabled(false);
        QCOMPARE(changes.size(), 1);
        QVERIFY(!diagnostics.isEnabled());
        // Off is stored as an explicit false. Removing the key instead would bring back the
        // default, on.
        QCOMPARE(fixture.defaults.optionalBool(MacDiagnostics::sendReportsKey), false);
        QCOMPARE(fixture.client.closes, 1);
        QVERIFY(!QDir(MacDiagnostics::reportDirectory()).exists());
        // A new run keeps the stored position.
        QVERIFY(!MacDiagnostics(fixture.defaults, fixture.client).isEnabled());

        diagnostics.setEnabled(true);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(fixture.defaults.optionalBool(MacDiagnostics::sendReportsKey), true);
        // The first start came from start(), the second from the switch itself.
        QCOMPARE(fixture.client.starts, 2);
    }

    void theCurrentPositionChangesNothing()
    {
        ReportFixture fixture;
        MacDiagnostics diagnostics(fixture.defaults, fixture.client);
        QSignalSpy changes(&diagnostics, &MacDiagnostics::isEnabledChanged);
        // The switch is already on by default, so this call returns without effect: no stored key,
        // no signal, and no client start even though start() was never called.
        diagnostics.setEnabled(true);
        QVERIFY(!fixture.defaults.contains(MacDiagnostics::sendReportsKey));
        QCOMPARE(fixture.client.starts, 0);
        QCOMPARE(fixture.client.closes, 0);
        QCOMPARE(changes.size(), 0);
    }

    void exceptionTypes_data()
    {
        // A null type stands for an exception without one.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("sent");
        // These names pass unchanged. The rows after them show that anything else is replaced by
        // one general name, so a type cannot carry free text out.
        for (const char *kept : {"SIGSEGV", "SIGABRT", "EXC_BAD_ACCESS", "NSRangeException", "ActivityLogWriteFailure",
                                 "TrainingStoreOpenFailure"})
            QTest::newRow(kept) << QString(kept) << QString(kept);
        QTest::newRow("other") << QStringLiteral("std::runtime_error") << "ApplicationException";
        QTest::newRow("case differs") << QStringLiteral("sigsegv") << "ApplicationException";
        // A default QString is null, not just empty, and the test turns it into an exception with
        // no type.
        QTest::newRow("none") << QString() << "ApplicationException";
    }

    void exceptionTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, sent);
        CrashEvent event = incomingEvent();
        event.exceptions = QList<CrashException>{exceptionOf(type.isNull() ? std::nullopt : std::optional(type))};
        const CrashException reduced = MacDiagnostics::scrub(event)->exceptions->first();
        // The value becomes a copy of the reduced type, which removes the message. The mechanism
        // changes from "signal" to "generic", while its handled flag and the thread number stay.
        QCOMPARE(reduced, (CrashException{sent, sent, 1, CrashMechanism{"generic", false}, reducedStack()}));
    }

    void theReducedEventKeepsOnlyWhatMayLeave()
    {
        const std::optional<CrashEvent> reduced = MacDiagnostics::scrub(incomingEvent());
        QVERIFY(reduced);
        // Written out field by field instead of being derived from the input, so a field that
        // scrub() wrongly passes on makes the comparison fail. The message is left unset for that
        // reason.
        CrashEvent expected;
        expected.eventId = QStringLiteral("0123456789abcdef0123456789abcdef");
        expected.timestamp = 1700000000.25;
        expected.level = QStringLiteral("fatal");
        expected.release = QStringLiteral("kivora@1.0");
        expected.distribution = QStringLiteral("7");
        expected.environment = QStringLiteral("production");
        expected.contexts = {{"os", QJsonObject{{"name", SystemInfo::kernelName()},
                                                {"version", SystemInfo::kernelVersion()}}}};
        expected.exceptions = QList<CrashException>{
            {"SIGSEGV", "SIGSEGV", 1, CrashMechanism{"generic", false}, reducedStack()}};
        expected.stacktrace = reducedStack();
        // Crashed, current, and the exception's own thread; names never leave.
        expected.threads = QList<CrashThread>{{1, std::nullopt, true, false, reducedStack()},
                                              {2, std::nullopt, false, true, std::nullopt}};
        // A path is cut to its last part, here "kivora", while the image address stays because the
        // frames refer to it.
        expected.debugImages = QList<CrashDebugImage>{
            CrashDebugImage::fromJson({{"type", "elf"}, {"code_file", "kivora"}, {"image_addr", "0x1000"}}),
            CrashDebugImage::fromJson({{"type", "elf"}, {"image_addr", "0x2000"}})};
        QCOMPARE(*reduced, expected);
    }

    void threadsOfTheExceptionsAreKept()
    {
        CrashEvent event = incomingEvent();
        // Thread 4 is neither crashed nor current, so this number alone keeps it. With threads 1
        // and 2 that makes three, in their original order, and thread 3 is still dropped.
        event.exceptions->first().threadId = 4;
        const QList<CrashThread> threads = *MacDiagnostics::scrub(event)->threads;
        QCOMPARE(threads.size(), 3);
        QCOMPARE(threads.last().id, 4);
    }

    void absentPartsStayAbsent()
    {
        CrashEvent event = incomingEvent();
        event.timestamp.reset();
        event.threads.reset();
        event.debugImages.reset();
        event.stacktrace.reset();
        event.exceptions->first().mechanism.reset();
        const CrashEvent reduced = *MacDiagnostics::scrub(event);
        QVERIFY(!reduced.timestamp && !reduced.threads && !reduced.debugImages && !reduced.stacktrace);
        // The mechanism is the exception to the rule: a missing one is filled in as "generic", but
        // its handled flag stays unset instead of becoming false.
        QCOMPARE(reduced.exceptions->first().mechanism, (CrashMechanism{"generic", std::nullopt}));
    }

    // A missing list and an empty one are separate states of the optional, and both have to drop
    // the whole event.
    void eventsWithoutExceptionsAreDropped()
    {
        CrashEvent event = incomingEvent();
        event.exceptions.reset();
        QVERIFY(!MacDiagnostics::scrub(event));
        event.exceptions = QList<CrashException>{};
        QVERIFY(!MacDiagnostics::scrub(event));
    }
};

KIVORA_REGISTER_TEST(MacDiagnosticsTest)
#include "MacDiagnosticsTest.moc"
