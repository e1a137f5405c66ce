/*
 * Checks FprintdBiometrics against a mocked fprintd on a private bus, from the question whether a
 * scan is possible to the release of the reader afterwards. init() creates the bus and the object
 * under test, and a test then starts the mock, adds a reader and sets the statuses it will report.
 * Tests of a running scan keep the evaluate() task, wait until the mock has logged VerifyStart and
 * only then cancel or start a second one. The mock's call log and its claimed flag show whether
 * the reader was given back.
 */
#include "KivoraPlatform/Biometrics/FprintdBiometrics.h"
#include "tests/KivoraPlatform/SystemEvents/PrivateBus.h"
#include "tests/support/DBusMockService.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <memory>

using namespace kivora;
using kivora::test::DBusMockService;
using kivora::test::PrivateBus;
using Outcome = Biometrics::Outcome;

namespace {

const QString fprintdService = QStringLiteral("net.reactivated.Fprint");
const QString fprintdManager = QStringLiteral("/net/reactivated/Fprint/Manager");
// Calls made on the reader are logged under this object path, while the test's own control calls
// go to the manager path.
const QString fprintdReader = QStringLiteral("/net/reactivated/Fprint/Device/0");
const QString readerName = QStringLiteral("Test Fingerprint Sensor");
const QString rightIndex = QStringLiteral("right-index-finger");
const QString leftThumb = QStringLiteral("left-thumb");

// The mock template is a Python file in the source tree, so the tests need KIVORA_TEST_SOURCE_DIR.
// If it is unset, the path starts at /tests and startFprintd() has no template to load.
QString fprintdTemplate()
{
    return qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR")
        + QStringLiteral("/tests/KivoraPlatform/Biometrics/fprintd_mock.py");
}

} // namespace

// Needed for the Outcome column of the data function; it has to stand at global scope and before
// that use.
Q_DECLARE_METATYPE(kivora::Biometrics::Outcome)

/// FprintdBiometrics against an fprintd stand-in (python-dbusmock) on a private bus.
class FprintdBiometricsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutFprintdNothingCanBeEvaluated();
    void withoutReaderOrFingersNothingCanBeEvaluated_data();
    void withoutReaderOrFingersNothingCanBeEvaluated();
    void enrolledFingersOfThisUserCanBeEvaluated();
    void domainStateFollowsEnrolledFingers();
    void verificationAnswersWithTheReadersFinalStatus_data();
    void verificationAnswersWithTheReadersFinalStatus();
    void cancelStopsTheScanAndReleasesTheReader();
    void aSecondVerificationMeanwhileIsRefused();
    void cancelWithoutScanDoesNothing();

private:
    bool startFprintd();
    void addReader(const QStringList &fingers, const QString &name = readerName);
    void control(const QString &method, const QVariantList &arguments);
    bool readerClaimed();
    QByteArray domainState();
    void expectNothingToEvaluate();
    void waitUntilScanning();

    std::unique_ptr<PrivateBus> m_bus;
    QDBusConnection m_connection{QStringLiteral("kivora-fprintd-test-unconnected")};
    std::unique_ptr<DBusMockService> m_fprintd;
    std::unique_ptr<FprintdBiometrics> m_biometrics;
};

void FprintdBiometricsTest::init()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->error().isEmpty(), qPrintable(m_bus->error()));
    m_connection = m_bus->connect(QStringLiteral("kivora-fprintd-test"));
    QVERIFY(m_connection.isConnected());
    // Created before any fprintd is on the bus, so the object has to look for the service when it
    // is asked and not just once at construction.
    m_biometrics = std::make_unique<FprintdBiometrics>(m_connection);
}

void FprintdBiometricsTest::cleanup()
{
    // The object under test uses the connection and the mock runs on the bus, so they are taken
    // down in that order, with the bus last.
    m_biometrics.reset();
    m_fprintd.reset();
    m_bus.reset();
}

bool FprintdBiometricsTest::startFprintd()
{
    m_fprintd = std::make_unique<DBusMockService>(m_bus->address(), m_connection, fprintdTemplate(), fprintdService);
    if (!m_fprintd->error().isEmpty())
        qWarning() << m_fprintd->error();
    return m_fprintd->error().isEmpty();
}

// For calls whose reply carries nothing of interest. A failed check returns from this helper, so
// the calling test goes on but is still recorded as failed.
void FprintdBiometricsTest::control(const QString &method, const QVariantList &arguments)
{
    const QDBusMessage reply = m_fprintd->control(fprintdManager, method, arguments);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void FprintdBiometricsTest::addReader(const QStringList &fingers, const QString &name)
{
    control(QStringLiteral("AddReader"), {name, fingers});
}

// Asks the mock for its own view of the claim, independent of what FprintdBiometrics believes. A
// reply without arguments counts as not claimed.
bool FprintdBiometricsTest::readerClaimed()
{
    const QDBusMessage reply = m_fprintd->control(fprintdManager, QStringLiteral("ReaderClaimed"));
    return !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
}

QByteArray FprintdBiometricsTest::domainState()
{
    return QCoro::waitFor(m_biometrics->domainState());
}

// The three entry points have to agree: canEvaluate() is false, the domain state is empty, and
// evaluate() ends with unavailable instead of rejected, since no finger was ever compared.
void FprintdBiometricsTest::expectNothingToEvaluate()
{
    QCOMPARE(QCoro::waitFor(m_biometrics->canEvaluate()), false);
    QCOMPARE(domainState(), QByteArray());
    QCOMPARE(QCoro::waitFor(m_biometrics->evaluate(QStringLiteral("退出 Kivora"))), Outcome::unavailable);
}

// Spins the event loop until the scan has really begun. Cancelling before that point would test a
// different path, as no scan would be there to stop.
void FprintdBiometricsTest::waitUntilScanning()
{
    QTRY_VERIFY(m_fprintd->calledMethods(fprintdReader).contains(QStringLiteral("VerifyStart")));
}

void FprintdBiometricsTest::withoutFprintdNothingCanBeEvaluated()
{
    expectNothingToEvaluate();
}

void FprintdBiometricsTest::withoutReaderOrFingersNothingCanBeEvaluated_data()
{
    QTest::addColumn<bool>("reader");
    QTest::newRow("no reader") << false;
    QTest::newRow("reader without enrolled fingers") << true;
}

void FprintdBiometricsTest::withoutReaderOrFingersNothingCanBeEvaluated()
{
    QFETCH(bool, reader);
    QVERIFY(startFprintd());
    if (reader)
        addReader({});
    expectNothingToEvaluate();
    if (reader) {
        // Without enrolled fingers evaluate() must give up before it claims the reader, so other
        // users of the reader are not shut out for nothing.
        QVERIFY(!m_fprintd->calledMethods(fprintdReader).contains(QStringLiteral("Claim")));
        QVERIFY(!readerClaimed());
    }
}

void FprintdBiometricsTest::enrolledFingersOfThisUserCanBeEvaluated()
{
    QVERIFY(startFprintd());
    addReader({rightIndex});
    QCOMPARE(QCoro::waitFor(m_biometrics->canEvaluate()), true);
    // The empty user name is fprintd's "the user of the calling process".
    QCOMPARE(m_fprintd->lastArguments(fprintdReader, QStringLiteral("ListEnrolledFingers")),
             QVariantList{QString()});
    // With a finger enrolled the state has a fixed length of 32 bytes, against an empty array when
    // there is nothing to evaluate.
    QCOMPARE(domainState().size(), 32);
}

// The domain state lets a caller notice that the set of enrolled fingers has changed. It must
// depend on the set alone: repeating the query or reordering the list keeps it, while adding or
// deleting a finger changes it.
void FprintdBiometricsTest::domainStateFollowsEnrolledFingers()
{
    QVERIFY(startFprintd());
    addReader({rightIndex, leftThumb});
    const QByteArray bound = domainState();
    QCOMPARE(bound.size(), 32);
    QCOMPARE(domainState(), bound);

    control(QStringLiteral("SetFingers"), {QStringList{leftThumb, rightIndex}});
    QCOMPARE(domainState(), bound); // the same fingers listed in another order

    control(QStringLiteral("SetFingers"), {QStringList{leftThumb, rightIndex, QStringLiteral("left-index-finger")}});
    const QByteArray enrolledOneMore = domainState();
    QVERIFY(enrolledOneMore != bound);

    control(QStringLiteral("SetFingers"), {QStringList{rightIndex}});
    const QByteArray deletedOne = domainState();
    QVERIFY(deletedOne != bound);
    // One finger and three fingers must differ from each other as well, not just from the state
    // with two.
    QVERIFY(deletedOne != enrolledOneMore);

    control(QStringLiteral("SetFingers"), {QStringList{rightIndex, leftThumb}});
    // Back to the original two fingers, the state equals the first one again, so the changes in
    // between leave no trace in it.
    QCOMPARE(domainState(), bound);
}

void FprintdBiometricsTest::verificationAnswersWithTheReadersFinalStatus_data()
{
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("match") << QStringList{QStringLiteral("verify-match")} << Outcome::verified;
    QTest::newRow("no match") << QStringList{QStringLiteral("verify-no-match")} << Outcome::rejected;
    // A swipe that was too short is not final, so the scan goes on and the following match
    // decides.
    QTest::newRow("match after a retry")
        << QStringList{QStringLiteral("verify-swipe-too-short"), QStringLiteral("verify-match")} << Outcome::verified;
    // A reader that drops out or fails in the middle of a scan counts as rejected; unavailable is
    // kept for scans that could not start.
    QTest::newRow("reader disconnected") << QStringList{QStringLiteral("verify-disconnected")} << Outcome::rejected;
    QTest::newRow("reader error") << QStringList{QStringLiteral("verify-unknown-error")} << Outcome::rejected;
}

void FprintdBiometricsTest::verificationAnswersWithTheReadersFinalStatus()
{
    QFETCH(QStringList, statuses);
    QFETCH(Outcome, outcome);
    QVERIFY(startFprintd());
    addReader({rightIndex});
    // The statuses have to be in place before evaluate(), because the mock plays them back once
    // the scan starts.
    control(QStringLiteral("SetVerifyResults"), {statuses});

    QCOMPARE(QCoro::waitFor(m_biometrics->evaluate(QStringLiteral("本次解除学习锁定"))), outcome);

    const QStringList calls = m_fprintd->calledMethods(fprintdReader);
    const QStringList scan{QStringLiteral("Claim"), QStringLiteral("VerifyStart"), QStringLiteral("VerifyStop"),
                           QStringLiteral("Release")};
    // Cuts off the queries made before the claim and compares everything after it. The exact order
    // matters: the scan is stopped before the reader is released, and both happen for errors as
    // well as for a match.
    QCOMPARE(calls.mid(calls.indexOf(QStringLiteral("Claim"))), scan);
    // With "any", fprintd picks from the enrolled fingers, so the person need not use a particular
    // one.
    QCOMPARE(m_fprintd->lastArguments(fprintdReader, QStringLiteral("VerifyStart")),
             QVariantList{QStringLiteral("any")});
    QVERIFY(!readerClaimed());
}

void FprintdBiometricsTest::cancelStopsTheScanAndReleasesTheReader()
{
    QVERIFY(startFprintd());
    addReader({rightIndex});
    // No statuses were set, so the mock reports nothing and the scan stays open until it is
    // cancelled.
    QCoro::Task<Outcome> scan = m_biometrics->evaluate(QStringLiteral("退出 Kivora"));
    waitUntilScanning();
    QVERIFY(readerClaimed());

    m_biometrics->cancel();
    QCOMPARE(QCoro::waitFor(scan), Outcome::cancelled);
    const QStringList calls = m_fprintd->calledMethods(fprintdReader);
    // The last two calls show that a cancelled scan cleans up just like a finished one, and before
    // the task delivers its answer.
    QCOMPARE(calls.mid(calls.size() - 2), (QStringList{QStringLiteral("VerifyStop"), QStringLiteral("Release")}));
    QVERIFY(!readerClaimed());

    // The reader is free for the next scan.
    control(QStringLiteral("SetVerifyResults"), {QStringList{QStringLiteral("verify-match")}});
    QCOMPARE(QCoro::waitFor(m_biometrics->evaluate(QStringLiteral("退出 Kivora"))), Outcome::verified);
}

void FprintdBiometricsTest::aSecondVerificationMeanwhileIsRefused()
{
    QVERIFY(startFprintd());
    addReader({rightIndex});
    QCoro::Task<Outcome> first = m_biometrics->evaluate(QStringLiteral("退出 Kivora"));
    waitUntilScanning();

    // The second request must fail at once without touching the reader: the log still has one
    // Claim, and the first scan keeps its hold.
    QCOMPARE(QCoro::waitFor(m_biometrics->evaluate(QStringLiteral("关闭学习锁定"))), Outcome::unavailable);
    QCOMPARE(m_fprintd->calledMethods(fprintdReader).count(QStringLiteral("Claim")), 1);
    QVERIFY(readerClaimed());

    // Ends the first scan, so that no task is left waiting when cleanup() destroys the object, and
    // shows that the refused request did not disturb it.
    m_biometrics->cancel();
    QCOMPARE(QCoro::waitFor(first), Outcome::cancelled);
}

void FprintdBiometricsTest::cancelWithoutScanDoesNothing()
{
    QVERIFY(startFprintd());
    addReader({rightIndex});
    // If this cancel were remembered, the scan below would end with cancelled instead of verified.
    m_biometrics->cancel();
    // A cancel with no scan running is not kept for the next scan.
    control(QStringLiteral("SetVerifyResults"), {QStringList{QStringLiteral("verify-match")}});
    QCOMPARE(QCoro::waitFor(m_biometrics->evaluate(QStringLiteral("退出 Kivora"))), Outcome::verified);
}

KIVORA_REGISTER_TEST(FprintdBiometricsTest)
#include "FprintdBiometricsTest.moc"
