#include "tests/e2e/KivoraProcess.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace kivora::test;

namespace {

QStringList entriesOf(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

/// The activity journal written anywhere below `folder`, or nothing.
QByteArray journalBelow(const QString &folder)
{
    QDirIterator files(folder, {QStringLiteral("activity.jsonl")}, QDir::Files, QDirIterator::Subdirectories);
    if (!files.hasNext())
        return {};
    QFile file(files.next());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TrainingWindowTest : public QObject {
    Q_OBJECT

private slots:
    void isolatedRunStartsInOrderAndQuitsThroughTheGuard()
    {
        XWindowProbe display;
        QVERIFY2(display.isConnected(), "no X display: run this test under xvfb-run");
        XKeyInjector keyboard;
        QVERIFY(keyboard.isConnected());

        KivoraProcess kivora;
        kivora.setEnvironment(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.veltrin.kivora.App.debug=true"));
        QVERIFY(kivora.start());

        std::optional<uint32_t> window;
        QByteArray errors;
        QTRY_VERIFY2_WITH_TIMEOUT((window = display.findWindow(QStringLiteral("Kivora"))).has_value(),
                                  (errors += kivora.errorOutput()).constData(), 20000);
        QCOMPARE(display.size(*window), QSize(1120, 780));
        QCOMPARE(display.minimumSize(*window), std::optional<QSize>(QSize(920, 640)));

        // The launch line went to the journal of the isolated data root, and the refresh
        // loop made its first pass.
        QTRY_VERIFY_WITH_TIMEOUT(journalBelow(kivora.temporaryFolder()).contains("应用启动"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT((errors += kivora.errorOutput()).contains("Refresh pass finished"), 10000);

        // No parent PIN in an isolated run: Ctrl+Q quits at once.
        keyboard.focus(*window);
        QTest::qWait(300);
        keyboard.chord(XKeyInjector::ControlL, XKeyInjector::Q);
        QVERIFY2(kivora.waitForExit(15000), "the program did not quit on Ctrl+Q");
        QCOMPARE(kivora.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(kivora.process().exitCode(), 0);

        // The isolated run kept everything in its private folder, and removed that on exit.
        for (const QString &root : {qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"),
                                    qEnvironmentVariable("XDG_CACHE_HOME")}) {
            QVERIFY2(!QDir(root + "/Kivora").exists(), qPrintable(root));
        }
        QVERIFY2(entriesOf(kivora.temporaryFolder()).isEmpty(), qPrintable(entriesOf(kivora.temporaryFolder()).join(", ")));
    }
};

KIVORA_REGISTER_TEST(TrainingWindowTest)
#include "TrainingWindowTest.moc"
