/*
 * Appends to one journal from several writers and then reads the file to see whether any entry was
 * lost, repeated, reordered or mixed with another. Each writer has its own tag and numbers its
 * entries from 0, so the file alone tells who wrote what and in which order. One test uses two
 * threads, the other two threads and two helper processes. All writers must have ended before the
 * file is checked.
 */
#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraCore/Activity/ActivityLog.h"
#include "tests/KivoraCore/Activity/ActivityTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <exception>
#include <memory>
#include <thread>
#include <vector>

using namespace kivora;

namespace {

constexpr int entriesPerWriter = 60;
// Lines of several pages make torn or interleaved writes likely if appends were not exclusive.
constexpr int padding = 6000;

/// Appends this writer's entries; returns the error that stopped it, empty when none did.
QString appendEntries(const QString &path, const QString &tag)
{
    // 长 takes three bytes in UTF-8, so the detail alone comes to at least 18000 bytes.
    const QString fill(padding, u'长');
    // An exception that left a std::thread's function would end the whole test program, so it is
    // turned into text for the main thread to compare.
    try {
        // Opened inside the function, so the two threads share the path but no log object.
        const ActivityLog log(path, ActivityLog::AppendOnlyFlag::off);
        for (int i = 0; i < entriesPerWriter; ++i)
            log.append(test::pageEntry(tag + u':' + QString::number(i) + u':' + fill));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

std::unique_ptr<QProcess> startWriterProcess(const QString &path, const QString &tag)
{
    auto process = std::make_unique<QProcess>();
    // Lets the message a helper prints before it exits appear in the test's own error output.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(ACTIVITY_JOURNAL_WRITER),
                   {path, tag, QString::number(entriesPerWriter), QString::number(padding)});
    return process;
}

/// Every line is complete and decodes, and every writer's entries are all there, once each,
/// in the order it wrote them.
void verifyNoLineIsLostOrMixed(const QString &path, const QStringList &tags)
{
    // A failed check returns from this function only, not from the test, so call it last.
    QList<QByteArray> pieces = test::piecesOf(path);
    QVERIFY(!pieces.isEmpty());
    // An empty last piece means that the final entry ended with its line break.
    QCOMPARE(pieces.takeLast(), QByteArray());
    QCOMPARE(pieces.size(), tags.size() * entriesPerWriter);

    QHash<QString, int> nextIndex;
    for (const QByteArray &piece : pieces) {
        const std::optional<ActivityLine> line = ActivityLine::decode(piece);
        QVERIFY2(line, piece.left(80).constData());
        // A detail such as `main:17:长…` gives three parts, so tags must not contain a colon.
        const QStringList parts = line->detail.split(u':');
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[2].size(), padding);
        QVERIFY(tags.contains(parts[0]));
        // A tag not seen yet starts at 0. After entry 4 the tag expects 5, so a second 4 or an
        // early 6 fails.
        QCOMPARE(parts[1].toInt(), nextIndex[parts[0]]++);
    }
    for (const QString &tag : tags)
        QCOMPARE(nextIndex.value(tag), entriesPerWriter);
}

} // namespace

class ActivityLogConcurrencyTest : public QObject {
    Q_OBJECT

private slots:
    void twoLogsInOneProcessNeverMixLines()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("activity.jsonl");
        QString otherError;
        std::thread other([&] { otherError = appendEntries(path, "second"); });
        const QString ownError = appendEntries(path, "first");
        // The other thread writes otherError, so it may be read only after the join.
        other.join();
        QCOMPARE(ownError, QString());
        QCOMPARE(otherError, QString());

        verifyNoLineIsLostOrMixed(path, {"first", "second"});
    }

    void otherProcessesAndThreadsNeverMixLines()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("activity.jsonl");
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const char *tag : {"process-a", "process-b"}) {
            // Both helpers are running before either gets the line it waits for on standard input.
            processes.push_back(startWriterProcess(path, tag));
            QVERIFY2(processes.back()->waitForStarted(10000), qPrintable(processes.back()->errorString()));
        }
        for (const auto &process : processes)
            process->write("go\n");

        QString otherError;
        std::thread other([&] { otherError = appendEntries(path, "thread"); });
        const QString ownError = appendEntries(path, "main");
        other.join();
        QCOMPARE(ownError, QString());
        QCOMPARE(otherError, QString());
        for (const auto &process : processes) {
            QVERIFY(process->waitForFinished(120000));
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        }

        // Four writers with 60 entries each make 240 lines.
        verifyNoLineIsLostOrMixed(path, {"process-a", "process-b", "thread", "main"});
    }
};

KIVORA_REGISTER_TEST(ActivityLogConcurrencyTest)
#include "ActivityLogConcurrencyTest.moc"
