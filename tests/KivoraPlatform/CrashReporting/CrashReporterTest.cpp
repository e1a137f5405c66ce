/*
 * Runs CrashReporter against real crashes of a child process and against a local HTTP server. The
 * report folder ties the steps together: the child leaves a raw report there, the next client
 * start turns it into a stored event, and the event's file goes once the server has given a final
 * answer. The tests therefore watch two things, the files in the folder and the requests the
 * server has recorded. Sending runs in the event loop, so its results are awaited with the QTRY
 * macros, while storing is checked right after the call.
 */
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/CrashReporting/CrashHandler.h"
#include "KivoraPlatform/CrashReporting/CrashReporter.h"
#include "tests/KivoraPlatform/CrashReporting/ReportServer.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace kivora;
using kivora::test::ReportServer;

namespace {

// The tests fill this by position, as in {url, folder, true}, so the order of the members matters
// and a new one belongs at the end.
struct ClientSettings {
    QUrl endpoint;
    QString directory;
    bool crashHandler = false;
    std::chrono::milliseconds transferTimeout{5000};
    std::function<std::optional<CrashEvent>(const CrashEvent &)> beforeSend{};
};

// Callers pass a temporary and the lambda holds it by reference, so the options must be filled in
// before start returns.
void startClient(CrashReporter &client, const ClientSettings &settings)
{
    client.start([&](CrashReporterOptions &options) {
        options.endpoint = settings.endpoint;
        options.reportDirectory = settings.directory;
        options.crashHandler = settings.crashHandler;
        options.transferTimeout = settings.transferTimeout;
        options.shutdownTimeout = std::chrono::milliseconds(0);
        options.beforeSend = settings.beforeSend;
    });
}

// Gives bare names, not paths. Hidden files are left out, and a missing folder gives an empty list
// just as an empty one does.
QStringList filesIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files);
}

/// Runs the crashing program, which dies of the signal `kind` names.
int crashInChild(const QString &directory, const QString &kind)
{
    QProcess program;
    program.start(QStringLiteral(CRASHING_PROGRAM), {directory, kind});
    // A timeout and an ordinary exit, such as the program's own 2 or 3, both give 0. No signal has
    // that number, so the comparison in the caller fails.
    if (!program.waitForFinished(30000) || program.exitStatus() != QProcess::CrashExit)
        return 0;
    // After a crash exit on Unix, this is the number of the signal that ended the process.
    return program.exitCode();
}

// The index must be below the number of recorded bodies, so callers wait for the request first. A
// body that is no JSON object gives an empty object.
QJsonObject bodyAt(const ReportServer &server, qsizetype index)
{
    return QJsonDocument::fromJson(server.bodies().at(index)).object();
}

} // namespace

class CrashReporterTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, failed ones too, so no manual clock
    // stays set for the next.
    void cleanup() { Clock::setCurrent(nullptr); }

    void aFatalSignalLeavesAPrivateReport_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("type");
        QTest::newRow("segv") << "segv" << SIGSEGV << "SIGSEGV";
        QTest::newRow("abort") << "abort" << SIGABRT << "SIGABRT";
        QTest::newRow("fpe") << "fpe" << SIGFPE << "SIGFPE";
        QTest::newRow("ill") << "ill" << SIGILL << "SIGILL";
        QTest::newRow("bus") << "bus" << SIGBUS << "SIGBUS";
    }

    void aFatalSignalLeavesAPrivateReport()
    {
        QFETCH(QString, kind);
        QFETCH(int, signal);
        QFETCH(QString, type);
        QTemporaryDir folder;
        // The process still ends by the signal itself.
        QCOMPARE(crashInChild(folder.path(), kind), signal);
        const QStringList reports = filesIn(folder.path());
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.first().endsWith(QLatin1String(CrashHandler::reportSuffix)));
        QCOMPARE(kivora::test::fileModeOf(folder.filePath(reports.first())), 0600u);

        CrashReporter client;
        // Without an endpoint the start only converts the raw report, so the event stays in the
        // folder to be looked at.
        startClient(client, {{}, folder.path()});
        const QList<CrashEvent> events = client.storedEvents();
        QCOMPARE(events.size(), 1);
        const CrashException &exception = events.first().exceptions->first();
        QCOMPARE(exception.type, type);
        QCOMPARE(events.first().level, QStringLiteral("fatal"));
        const QList<CrashFrame> &frames = exception.stacktrace->frames;
        QVERIFY(!frames.isEmpty());
        // inApp is optional: comparing it with true leaves out frames where it is unset, such as
        // those in no module.
        QVERIFY(std::any_of(frames.begin(), frames.end(), [](const CrashFrame &f) { return f.inApp == true; }));
        const QList<CrashDebugImage> &images = *events.first().debugImages;
        QVERIFY(std::any_of(images.begin(), images.end(), [](const CrashDebugImage &image) {
            return image.codeFile.value_or(QString()).endsWith(QLatin1String("/crashing_program"));
        }));
        // The raw report became a stored event; nothing else is left behind.
        QCOMPARE(filesIn(folder.path()).size(), 1);
        QVERIFY(filesIn(folder.path()).first().endsWith(QLatin1String(CrashReporter::eventSuffix)));
    }

    void aStoredCrashIsSentOnceAtTheNextStart()
    {
        QTemporaryDir folder;
        ReportServer server;
        QCOMPARE(crashInChild(folder.path(), QStringLiteral("segv")), SIGSEGV);
        {
            CrashReporter client;
            startClient(client, {server.url(), folder.path()});
            QTRY_COMPARE(server.bodies().size(), 1);
            // The server records the body before it answers, so the file may still be there when
            // the body has arrived; its removal needs a wait of its own.
            QTRY_VERIFY(filesIn(folder.path()).isEmpty());
        }
        QVERIFY(server.heads().first().startsWith("POST /api/7/events HTTP/1.1"));
        QVERIFY(server.heads().first().toLower().contains("content-type: application/json"));
        const QJsonObject exception = bodyAt(server, 0).value("exceptions").toArray().first().toObject();
        QCOMPARE(exception.value("type").toString(), QStringLiteral("SIGSEGV"));

        CrashReporter later;
        startClient(later, {server.url(), folder.path()});
        // That nothing comes cannot be awaited, so the event loop runs for a while to let a second
        // request show itself.
        QTest::qWait(300);
        QCOMPARE(server.bodies().size(), 1);
    }

    void capturedErrorsGoThroughTheHookBeforeTheyAreSent()
    {
        QTemporaryDir folder;
        ReportServer server;
        ManualClock clock(1700000000.5);
        ScopedClock scopedClock(clock);
        CrashReporter client;
        // The hook drops one error by its type and changes the message of the others, which shows
        // that its result, not the captured event, is what goes on.
        startClient(client, {server.url(), folder.path(), false, std::chrono::milliseconds(5000),
                             [](const CrashEvent &event) -> std::optional<CrashEvent> {
                                 if (event.exceptions->first().type == QStringLiteral("Dropped"))
                                     return std::nullopt;
                                 CrashEvent replaced = event;
                                 replaced.message = QStringLiteral("replaced");
                                 return replaced;
                             }});
        client.captureError(QStringLiteral("Dropped"), 1);
        // A dropped event must not even reach the folder. Had it been sent, it would also be
        // counted among the bodies below.
        QVERIFY(filesIn(folder.path()).isEmpty());
        client.captureError(QStringLiteral("SomeDomain"), 7);
        QTRY_COMPARE(server.bodies().size(), 1);
        QJsonObject body = bodyAt(server, 0);
        // The id is not known in advance, so it is taken out after its length is checked. The rest
        // is compared as a whole, and a member too many fails as well.
        QCOMPARE(body.take("event_id").toString().size(), 32);
        QCOMPARE(body, (QJsonObject{{"level", "error"},
                                    {"timestamp", 1700000000.5},
                                    {"message", "replaced"},
                                    {"exceptions", QJsonArray{QJsonObject{
                                                       {"type", "SomeDomain"},
                                                       {"value", "Code=7"},
                                                       {"mechanism", QJsonObject{{"type", "error"}, {"handled", true}}}}}}}));
        QTRY_VERIFY(filesIn(folder.path()).isEmpty());
    }

    void theServersAnswerDecidesWhetherTheEventStays_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("accepted") << 200 << false;
        // A refused event is removed just like an accepted one; only 429 and 500 leave it for a
        // later try.
        QTest::newRow("refused") << 400 << false;
        QTest::newRow("too many") << 429 << true;
        QTest::newRow("server error") << 500 << true;
    }

    void theServersAnswerDecidesWhetherTheEventStays()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        QTemporaryDir folder;
        ReportServer server;
        server.setStatus(status);
        CrashReporter client;
        startClient(client, {server.url(), folder.path()});
        client.captureError(QStringLiteral("SomeDomain"), 1);
        QTRY_COMPARE(server.bodies().size(), 1);
        // The file exists from the capture on, so for the kept rows there is no change to wait
        // for. The pause gives the client time to handle the answer.
        QTest::qWait(200);
        QCOMPARE(filesIn(folder.path()).size(), kept ? 1 : 0);
    }

    void withoutAnEndpointEventsWait()
    {
        QTemporaryDir folder;
        ReportServer server;
        {
            CrashReporter client;
            startClient(client, {QUrl(), folder.path()});
            client.captureError(QStringLiteral("SomeDomain"), 1);
            // Checked without a wait: the event has to be on disk when captureError returns.
            QCOMPARE(filesIn(folder.path()).size(), 1);
            QCOMPARE(kivora::test::fileModeOf(folder.filePath(filesIn(folder.path()).first())), 0600u);
        }
        CrashReporter later;
        startClient(later, {server.url(), folder.path()});
        QTRY_COMPARE(server.bodies().size(), 1);
    }

    void aSilentServerIsGivenUpAfterTheTransferTimeout()
    {
        QTemporaryDir folder;
        // Takes connections but never reads or answers, so only the client's own timeout can end
        // the transfer.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        CrashReporter client;
        startClient(client, {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())), folder.path(),
                             false, std::chrono::milliseconds(300)});
        client.captureError(QStringLiteral("SomeDomain"), 1);
        QTRY_VERIFY(silent.hasPendingConnections());
        QTcpSocket *socket = silent.nextPendingConnection();
        // The client gives up after 300 ms and closes its end, which turns this socket to
        // unconnected; 5000 ms leaves room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(filesIn(folder.path()).size(), 1);
    }

    // The one test that installs the crash handler in the test process itself, so it must be gone
    // again after close.
    void closingStopsTheHandlerAndTheCapture()
    {
        QTemporaryDir folder;
        CrashReporter client;
        startClient(client, {QUrl(), folder.path(), true});
        QVERIFY(client.isRunning());
        QVERIFY(CrashHandler::isInstalled());
        QCOMPARE(kivora::test::fileModeOf(folder.path()), 0700u);
        client.close();
        QVERIFY(!client.isRunning());
        QVERIFY(!CrashHandler::isInstalled());
        // With no endpoint a stored event would stay in the folder, so an empty folder shows that
        // the capture did nothing.
        client.captureError(QStringLiteral("SomeDomain"), 1);
        QVERIFY(filesIn(folder.path()).isEmpty());
    }
};

KIVORA_REGISTER_TEST(CrashReporterTest)
#include "CrashReporterTest.moc"
