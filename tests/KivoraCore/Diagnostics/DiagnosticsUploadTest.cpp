/*
 * Follows reports from storage on disk, through the real client, to the JSON that arrives at a
 * local HTTP server. The tests share one server whose list of bodies keeps growing, so each takes
 * the count first and compares against it. Switch and endpoint live in the standard user defaults,
 * which are prepared before each test and cleared afterwards. The crash itself happens in a child
 * process, since a segmentation fault would end the test run too.
 */
#include "KivoraCore/Diagnostics/MacDiagnostics.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/CrashReporting/CrashReporter.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/SystemInfo/SystemInfo.h"
#include "tests/KivoraPlatform/CrashReporting/ReportServer.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

using namespace kivora;
using kivora::test::ReportServer;

namespace {

// A directory that does not exist gives an empty list, so an empty result means that nothing is
// waiting, whether or not the folder is there.
QStringList storedFiles()
{
    return QDir(MacDiagnostics::reportDirectory()).entryList(QDir::Files);
}

// QJsonObject returns its keys sorted, so the expected lists have to be written in alphabetical
// order. A value that is no object gives an empty list.
QStringList keysOf(const QJsonValue &value)
{
    return value.toObject().keys();
}

QJsonObject osContext()
{
    return {{"os", QJsonObject{{"name", SystemInfo::kernelName()}, {"version", SystemInfo::kernelVersion()}}}};
}

} // namespace

/// The switch, the real client and an HTTP endpoint on 127.0.0.1 together.
class DiagnosticsUploadTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        MacDiagnostics::removeStoredReports();
        UserDefaults::standard().remove(MacDiagnostics::sendReportsKey);
        // Has to be stored before a test starts its diagnostics, so that the client is configured
        // with this address.
        UserDefaults::standard().set(MacDiagnostics::endpointKey, server.url().toString());
    }

    // Qt Test also calls this after a failed check, so the test address does not stay behind in
    // the defaults.
    void cleanup()
    {
        UserDefaults::standard().remove(MacDiagnostics::endpointKey);
        MacDiagnostics::removeStoredReports();
    }

    void aReportedFailureIsPostedAsTheReducedEvent()
    {
        const qsizetype before = server.bodies().size();
        ManualClock clock(1700000123.5);
        // The clock must be replaced before report() runs, because the event's timestamp is
        // compared exactly. The half second has an exact binary form and survives the trip through
        // JSON.
        ScopedClock scopedClock(clock);
        CrashReporter client;
        MacDiagnostics diagnostics(UserDefaults::standard(), client);
        diagnostics.start();
        QVERIFY(diagnostics.report(MacDiagnostics::Failure::writeActivityLog));
        QTRY_COMPARE(server.bodies().size(), before + 1);

        QJsonObject body = QJsonDocument::fromJson(server.bodies().last()).object();
        // The identifier differs from event to event. Taking it out of the body lets everything
        // else be compared as one object, where any additional field fails the test.
        const QString eventId = body.take("event_id").toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(eventId).hasMatch(), qPrintable(eventId));
        const QJsonObject exception{{"type", "ActivityLogWriteFailure"},
                                    {"value", "ActivityLogWriteFailure"},
                                    {"mechanism", QJsonObject{{"type", "generic"}, {"handled", true}}}};
        QCOMPARE(body, (QJsonObject{{"level", "error"},
                                    {"timestamp", 1700000123.5},
                                    {"contexts", osContext()},
                                    {"exceptions", QJsonArray{exception}}}));
        // The file may disappear only after the server has received the body, so this needs a wait
        // of its own.
        QTRY_VERIFY(storedFiles().isEmpty());

        QVERIFY(!diagnostics.report(MacDiagnostics::Failure::writeActivityLog));
        // A request that must not come cannot be waited for, so a fixed pause gives an unwanted
        // one time to arrive.
        QTest::qWait(200);
        QCOMPARE(server.bodies().size(), before + 1);
    }

    void aCrashOfAnEarlierRunIsSentOnceAtTheNextStart()
    {
        QProcess crashingRun;
        crashingRun.start(QStringLiteral(DIAGNOSTICS_CRASHING_PROGRAM));
        QVERIFY(crashingRun.waitForFinished(30000));
        QCOMPARE(crashingRun.exitStatus(), QProcess::CrashExit);
        // After a crash on Unix, QProcess gives the signal number as the exit code. The program's
        // own codes 2 and 3 are normal exits and already fail the check before this one.
        QCOMPARE(crashingRun.exitCode(), SIGSEGV);
        // The file is what carries the crash from the dead process to the next start.
        QCOMPARE(storedFiles().size(), 1);
        QCOMPARE(kivora::test::fileModeOf(MacDiagnostics::reportDirectory()), 0700u);
        QCOMPARE(kivora::test::fileModeOf(MacDiagnostics::reportDirectory() + u'/' + storedFiles().first()), 0600u);

        const qsizetype before = server.bodies().size();
        {
            // The inner block destroys this client and its diagnostics before the later pair is
            // made, so that pair stands for another run.
            CrashReporter client;
            MacDiagnostics diagnostics(UserDefaults::standard(), client);
            diagnostics.start();
            QTRY_COMPARE(server.bodies().size(), before + 1);
            QTRY_VERIFY(storedFiles().isEmpty());
        }
        const QByteArray text = server.bodies().last();
        const QJsonObject body = QJsonDocument::fromJson(text).object();
        QCOMPARE(keysOf(body), (QStringList{"contexts", "debug_images", "event_id", "exceptions", "level", "threads",
                                            "timestamp"}));
        QCOMPARE(body.value("level").toString(), QStringLiteral("fatal"));
        QCOMPARE(body.value("contexts").toObject(), osContext());
        const QJsonObject exception = body.value("exceptions").toArray().first().toObject();
        QCOMPARE(keysOf(exception), (QStringList{"mechanism", "stacktrace", "thread_id", "type", "value"}));
        QCOMPARE(exception.value("type").toString(), QStringLiteral("SIGSEGV"));
        QCOMPARE(exception.value("value").toString(), QStringLiteral("SIGSEGV"));
        QCOMPARE(exception.value("mechanism").toObject(), (QJsonObject{{"type", "generic"}, {"handled", false}}));
        const QJsonObject stack = exception.value("stacktrace").toObject();
        // A missing key also reads as an empty object, so the registers may be absent or empty.
        QCOMPARE(stack.value("registers").toObject(), QJsonObject());
        QVERIFY(!stack.value("frames").toArray().isEmpty());
        // A frame may lack some of these keys, but any other key fails the test and is printed.
        for (const QJsonValue &frame : stack.value("frames").toArray()) {
            for (const QString &key : keysOf(frame))
                QVERIFY2(QStringList({"instruction_addr", "image_addr", "in_app"}).contains(key), qPrintable(key));
        }
        const QJsonArray threads = body.value("threads").toArray();
        QCOMPARE(threads.size(), 1);
        QCOMPARE(keysOf(threads.first()), (QStringList{"crashed", "current", "id"}));
        // Module names travel without the folders they were found in.
        QVERIFY(!text.contains('/'));
        const QJsonArray images = body.value("debug_images").toArray();
        // The shared libraries of the crashed process may be listed as well, so one matching image
        // is enough.
        QVERIFY(std::any_of(images.begin(), images.end(), [](const QJsonValue &image) {
            return image.toObject().value("code_file") == QStringLiteral("diagnostics_crashing_program");
        }));

        CrashReporter later;
        MacDiagnostics diagnostics(UserDefaults::standard(), later);
        diagnostics.start();
        QTest::qWait(300);
        QCOMPARE(server.bodies().size(), before + 1);
    }

    void withoutAnEndpointReportsWaitUntilSwitchedOff()
    {
        UserDefaults::standard().remove(MacDiagnostics::endpointKey);
        const qsizetype before = server.bodies().size();
        CrashReporter client;
        MacDiagnostics diagnostics(UserDefaults::standard(), client);
        diagnostics.start();
        // True means that the report was accepted, not that it was delivered: there is no endpoint
        // here, and the file is already on disk when the call returns.
        QVERIFY(diagnostics.report(MacDiagnostics::Failure::openTrainingStore));
        QCOMPARE(storedFiles().size(), 1);
        diagnostics.setEnabled(false);
        QVERIFY(!client.isRunning());
        QVERIFY(!QDir(MacDiagnostics::reportDirectory()).exists());
        QCOMPARE(server.bodies().size(), before);
        // Switching on starts the client by itself, without another call to start().
        diagnostics.setEnabled(true);
        QVERIFY(client.isRunning());
        client.close();
    }

private:
    ReportServer server;
};

KIVORA_REGISTER_TEST(DiagnosticsUploadTest)
#include "DiagnosticsUploadTest.moc"
