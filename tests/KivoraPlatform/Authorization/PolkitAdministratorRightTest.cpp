/*
 * Runs PolkitAdministratorRight against a mocked polkit service on a private bus and checks how
 * polkit's replies, errors and silence turn into an Answer. Each test gets a new bus from init()
 * and starts the mock itself, so that the case without polkit can be tested too. Where timing
 * matters, the mock is first told to hold its checks, then a request is started as a coroutine
 * task, and the test answers or cancels it once the call has reached the mock. The mock's call log
 * supplies the arguments that were sent.
 */
#include "KivoraPlatform/Authorization/PolkitAdministratorRight.h"
#include "KivoraPlatform/Authorization/ProcessSubject.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/KivoraPlatform/SystemEvents/PrivateBus.h"
#include "tests/support/DBusMockService.h"
#include "tests/support/TestRegistry.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace kivora;
using kivora::test::DBusMockService;
using kivora::test::PrivateBus;
using Answer = AdministratorRight::Answer;
using PolkitDetails = QMap<QString, QString>;

namespace {

const QString polkitService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString polkitAuthority = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString polkitAuthorityInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
// A method added under this interface can be called through DBusMockService::control(), which is
// how a test triggers AnswerHeldChecks.
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString ourAction = PolkitAdministratorRight::defaultActionId;

// Answers the checks the template holds back (SimulateHangActions) with a result of the test.
const char *answerHeldChecks = R"(
for (callback, _) in self.hanging_calls:
    callback((args[0], args[1], args[2]))
self.hanging_calls = []
)";
// polkit's answer to a check that was cancelled elsewhere (another client or the agent).
const char *failAsCancelled =
    "raise dbus.exceptions.DBusException('Authorization request was cancelled', "
    "name='org.freedesktop.PolicyKit1.Error.Cancelled')";
// Like polkit, a withdrawn check gets its answer; the answer itself no longer matters.
const char *cancelHeldCheck = R"(
for (callback, _) in self.hanging_calls:
    callback((False, False, {}))
self.hanging_calls = []
)";

} // namespace

// Lets Answer be used as a column type in the data functions. The macro has to stand outside any
// namespace and before the first addColumn<Answer>().
Q_DECLARE_METATYPE(kivora::AdministratorRight::Answer)

/// PolkitAdministratorRight against python-dbusmock's polkitd on a private bus.
class PolkitAdministratorRightTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutPolkitTheRightIsUnavailable();
    void grantedOnlyForOurAction_data();
    void grantedOnlyForOurAction();
    void checkAsksForThisProcessWithInteraction();
    void answerFollowsPolkitsResult_data();
    void answerFollowsPolkitsResult();
    void windowStaysResponsiveWhileThePromptIsOpen();
    void cancelWithdrawsTheCheck();
    void polkitsCancelledErrorMeansCancelled();
    void actionComesFromTheSetting();

private:
    bool startPolkit();
    void addMockMethod(const QString &interface, const QString &name, const QString &inSignature,
                       const QString &outSignature, const QString &code);
    void holdChecks();

    std::unique_ptr<PrivateBus> m_bus;
    // QDBusConnection has no default constructor, so the member starts under a name that is not
    // connected; init() replaces it with a connection to the private bus.
    QDBusConnection m_connection{QStringLiteral("kivora-polkit-test-unconnected")};
    std::unique_ptr<DBusMockService> m_polkit;
};

void PolkitAdministratorRightTest::init()
{
    // Qt can marshal the string map as a{ss} only after this registration, and
    // answerFollowsPolkitsResult() sends such a map. Registering again for each test does no harm.
    qDBusRegisterMetaType<PolkitDetails>();
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->error().isEmpty(), qPrintable(m_bus->error()));
    m_connection = m_bus->connect(QStringLiteral("kivora-polkit-test"));
    QVERIFY(m_connection.isConnected());
}

void PolkitAdministratorRightTest::cleanup()
{
    // The mock service lives on the private bus, so it goes first and the bus after it.
    m_polkit.reset();
    m_bus.reset();
}

// Reports failure through the return value, so that the calling test can wrap it in QVERIFY and
// stop there. Before this call m_polkit is null and must not be used.
bool PolkitAdministratorRightTest::startPolkit()
{
    m_polkit = std::make_unique<DBusMockService>(m_bus->address(), m_connection, QStringLiteral("polkitd"),
                                                 polkitService);
    if (!m_polkit->error().isEmpty())
        qWarning() << m_polkit->error();
    return m_polkit->error().isEmpty();
}

// Installs Python code as the body of a D-Bus method; inside it, args holds the call's arguments
// and self the mock object. Adding a name that the template already has replaces its behaviour. A
// failed check here returns from this helper, not from the test that called it.
void PolkitAdministratorRightTest::addMockMethod(const QString &interface, const QString &name,
                                                 const QString &inSignature, const QString &outSignature,
                                                 const QString &code)
{
    const QDBusMessage reply = m_polkit->control(polkitAuthority, QStringLiteral("AddMethod"),
                                                 {interface, name, inSignature, outSignature, code});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// Has to run before the request is made: from then on, checks for our action stay unanswered in
// the mock until its code calls their callbacks.
void PolkitAdministratorRightTest::holdChecks()
{
    const QDBusMessage reply =
        m_polkit->control(polkitAuthority, QStringLiteral("SimulateHangActions"), {QStringList{ourAction}});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// startPolkit() is deliberately not called, so nobody owns polkit's name on the bus. The request
// must end with unavailable instead of waiting or counting as refused.
void PolkitAdministratorRightTest::withoutPolkitTheRightIsUnavailable()
{
    PolkitAdministratorRight right(m_connection, ourAction);
    QCOMPARE(QCoro::waitFor(right.request()), Answer::unavailable);
}

void PolkitAdministratorRightTest::grantedOnlyForOurAction_data()
{
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("our action allowed") << QStringList{ourAction} << Answer::granted;
    // Permission for a different action must not carry over, which also shows that the right sends
    // its own action id.
    QTest::newRow("another action allowed") << QStringList{QStringLiteral("org.example.other")} << Answer::refused;
    QTest::newRow("nothing allowed") << QStringList{} << Answer::refused;
}

void PolkitAdministratorRightTest::grantedOnlyForOurAction()
{
    QFETCH(QStringList, allowed);
    QFETCH(Answer, answer);
    QVERIFY(startPolkit());
    m_polkit->control(polkitAuthority, QStringLiteral("SetAllowed"), {allowed});
    PolkitAdministratorRight right(m_connection, ourAction);
    QCOMPARE(QCoro::waitFor(right.request()), answer);
}

// Reads back what was sent to CheckAuthorization. Its five arguments are the subject, the action
// id, the details, the flags and the cancellation id; the details at index 2 are not checked.
void PolkitAdministratorRightTest::checkAsksForThisProcessWithInteraction()
{
    QVERIFY(startPolkit());
    PolkitAdministratorRight right(m_connection, ourAction);
    QCoro::waitFor(right.request());

    const QVariantList arguments = m_polkit->lastArguments(polkitAuthority, QStringLiteral("CheckAuthorization"));
    QCOMPARE(arguments.size(), 5);
    ProcessSubject subject;
    // The subject is a D-Bus structure, so it arrives as a QDBusArgument and has to be streamed
    // into the type.
    arguments.at(0).value<QDBusArgument>() >> subject;
    const std::optional<ProcessSubject> self = ProcessSubject::current();
    QVERIFY(self);
    QCOMPARE(subject.pid, quint32(::getpid()));
    // Process ids are reused, so the start time is needed to tell this process from a later one
    // with the same id.
    QCOMPARE(subject.startTime, self->startTime);
    QVERIFY(subject.startTime > 0);
    QCOMPARE(arguments.at(1).toString(), ourAction);
    QCOMPARE(arguments.at(3).toUInt(), 1u); // AllowUserInteraction
    // The cancellation id must not be empty, because CancelCheckAuthorization names the pending
    // check by it.
    QVERIFY(!arguments.at(4).toString().isEmpty());
}

void PolkitAdministratorRightTest::answerFollowsPolkitsResult_data()
{
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<bool>("challenge");
    QTest::addColumn<PolkitDetails>("details");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("password accepted") << true << false << PolkitDetails{} << Answer::granted;
    QTest::newRow("wrong password or no administrator") << false << false << PolkitDetails{} << Answer::refused;
    // Polkit reports a dismissed prompt with the same two flags as a wrong password, false and
    // false. The polkit.dismissed detail alone turns refused into cancelled.
    QTest::newRow("prompt dismissed") << false << false
                                      << PolkitDetails{{QStringLiteral("polkit.dismissed"), QStringLiteral("true")}}
                                      << Answer::cancelled;
    // A challenge without authorization means that a prompt would be needed but none could be
    // shown, so the answer is unavailable and not refused.
    QTest::newRow("no authentication agent") << false << true << PolkitDetails{} << Answer::unavailable;
}

void PolkitAdministratorRightTest::answerFollowsPolkitsResult()
{
    QFETCH(bool, authorized);
    QFETCH(bool, challenge);
    QFETCH(PolkitDetails, details);
    QFETCH(Answer, answer);
    QVERIFY(startPolkit());
    holdChecks();
    // The signature has no outer parentheses, so the three values arrive as separate arguments;
    // the Python code packs them into the single structure that CheckAuthorization returns.
    addMockMethod(mockInterface, QStringLiteral("AnswerHeldChecks"), QStringLiteral("bba{ss}"), QString(),
                  QString::fromLatin1(answerHeldChecks));
    PolkitAdministratorRight right(m_connection, ourAction);
    QCoro::Task<Answer> request = right.request();
    // The request runs only as far as its first wait, and the check reaches the mock while the
    // event loop spins here. Answering earlier would find no held call, and the request would stay
    // open.
    QTRY_VERIFY(m_polkit->calledMethods(polkitAuthority).contains(QStringLiteral("CheckAuthorization")));

    m_polkit->control(polkitAuthority, QStringLiteral("AnswerHeldChecks"),
                      {authorized, challenge, QVariant::fromValue(details)});
    QCOMPARE(QCoro::waitFor(request), answer);
}

void PolkitAdministratorRightTest::windowStaysResponsiveWhileThePromptIsOpen()
{
    QVERIFY(startPolkit());
    holdChecks();
    PolkitAdministratorRight right(m_connection, ourAction);
    QCoro::Task<Answer> request = right.request();
    // The event loop goes on while the check waits for the person.
    QTest::qWait(300);
    // A request that blocked the thread would not have come back to the test at all, and one that
    // gave up early would be ready by now.
    QVERIFY(!request.isReady());
    // Nothing was allowed in this test, so the released check comes back as refused.
    m_polkit->control(polkitAuthority, QStringLiteral("ReleaseHangingCalls"));
    QCOMPARE(QCoro::waitFor(request), Answer::refused);
}

void PolkitAdministratorRightTest::cancelWithdrawsTheCheck()
{
    QVERIFY(startPolkit());
    holdChecks();
    // The mock answers the withdrawn check with false, false and no details, which on its own
    // would mean refused. The expected cancelled therefore has to come from the right knowing that
    // it was cancelled.
    addMockMethod(polkitAuthorityInterface, QStringLiteral("CancelCheckAuthorization"), QStringLiteral("s"),
                  QString(), QString::fromLatin1(cancelHeldCheck));
    auto right = std::make_unique<PolkitAdministratorRight>(m_connection, ourAction);
    QCoro::Task<Answer> request = right->request();
    QTRY_VERIFY(m_polkit->calledMethods(polkitAuthority).contains(QStringLiteral("CheckAuthorization")));
    const QString cancellationId =
        m_polkit->lastArguments(polkitAuthority, QStringLiteral("CheckAuthorization")).value(4).toString();

    right->cancel();
    QCOMPARE(QCoro::waitFor(request), Answer::cancelled);
    // The id sent with the cancellation must be the one from the check, or polkit could not match
    // the two.
    QCOMPARE(m_polkit->lastArguments(polkitAuthority, QStringLiteral("CancelCheckAuthorization")),
             QVariantList{cancellationId});

    // The next request is a check of its own, with a new cancellation id; going away
    // while it is pending withdraws it too.
    QCoro::Task<Answer> next = right->request();
    // Waits for a count of two, because the first check is already in the log and a mere
    // contains() would pass at once.
    QTRY_COMPARE(m_polkit->calledMethods(polkitAuthority).count(QStringLiteral("CheckAuthorization")), 2);
    const QString nextId =
        m_polkit->lastArguments(polkitAuthority, QStringLiteral("CheckAuthorization")).value(4).toString();
    QVERIFY(nextId != cancellationId);
    // Destroys the right while its task is still held by the test. The task must finish with
    // cancelled and not hang, and the mock must see the second id withdrawn.
    right.reset();
    QCOMPARE(QCoro::waitFor(next), Answer::cancelled);
    QCOMPARE(m_polkit->lastArguments(polkitAuthority, QStringLiteral("CancelCheckAuthorization")),
             QVariantList{nextId});
}

void PolkitAdministratorRightTest::polkitsCancelledErrorMeansCancelled()
{
    QVERIFY(startPolkit());
    // Replaces the template's own CheckAuthorization, so it has to come after startPolkit(). The
    // input signature matches the real call, so that the request reaches the code that raises the
    // error.
    addMockMethod(polkitAuthorityInterface, QStringLiteral("CheckAuthorization"), QStringLiteral("(sa{sv})sa{ss}us"),
                  QStringLiteral("(bba{ss})"), QString::fromLatin1(failAsCancelled));
    PolkitAdministratorRight right(m_connection, ourAction);
    // Nobody called cancel() here; the error name alone has to lead to cancelled, where other
    // failures might look like a missing service.
    QCOMPARE(QCoro::waitFor(right.request()), Answer::cancelled);
}

void PolkitAdministratorRightTest::actionComesFromTheSetting()
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("preferences.json")));
    QCOMPARE(PolkitAdministratorRight::configuredActionId(defaults), ourAction);
    defaults.set(PolkitAdministratorRight::actionSettingKey, QStringLiteral("org.example.kivora.admin"));
    QCOMPARE(PolkitAdministratorRight::configuredActionId(defaults), QStringLiteral("org.example.kivora.admin"));
    // A value of nothing but spaces counts as not set and falls back to the default action, so a
    // blank setting never becomes an action id.
    defaults.set(PolkitAdministratorRight::actionSettingKey, QStringLiteral("  "));
    QCOMPARE(PolkitAdministratorRight::configuredActionId(defaults), ourAction);
}

KIVORA_REGISTER_TEST(PolkitAdministratorRightTest)
#include "PolkitAdministratorRightTest.moc"
