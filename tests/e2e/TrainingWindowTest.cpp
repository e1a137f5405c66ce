#include "tests/e2e/KivoraProcess.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XWindowProbe.h"

#include <QDir>
#include <QTest>

using namespace kivora::test;

namespace {

QStringList entriesOf(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TrainingWindowTest : public QObject {
    Q_OBJECT

private slots:
    void isolatedRunOpensTheTrainingWindowAndQuitsWhenItCloses()
    {
        XWindowProbe display;
        QVERIFY2(display.isConnected(), "no X display: run this test under xvfb-run");

        KivoraProcess kivora;
        QVERIFY(kivora.start());

        std::optional<uint32_t> window;
        QTRY_VERIFY2_WITH_TIMEOUT((window = display.findWindow(QStringLiteral("Kivora"))).has_value(),
                                  kivora.errorOutput().constData(), 20000);
        QCOMPARE(display.size(*window), QSize(1120, 780));
        QCOMPARE(display.minimumSize(*window), std::optional<QSize>(QSize(920, 640)));

        display.requestClose(*window);
        QVERIFY2(kivora.waitForExit(15000), "the program did not quit after its window closed");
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
