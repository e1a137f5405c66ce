/*
 * Checks the rules by which the old computer hands its data over to one client. A
 * `MigrationHandoff` is a plain value with a phase and an optional peer; `checkTransition` takes a
 * request and the id of the served snapshot and either returns the next value or throws a
 * sentence. The phases run from sending through reserved and retired to archived, and withdrawing
 * is possible only in the first two. The caller has to keep the returned value, since the one
 * asked stays as it was. The last test takes such a value through its property list form and back.
 */
#include "KivoraCore/Migration/MigrationHandoff.h"
#include "KivoraCore/Migration/PropertyList.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using kivora::test::pairingFailureOf;
using Action = MigrationRequest::Action;
using Phase = MigrationHandoff::Phase;

namespace {

// Serves as the id in the requests and as the snapshot being served, so requests match unless a
// test says otherwise.
const QUuid handoffSnapshot = QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111"));
const QUuid boundClient = QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222"));
const QUuid otherClient = QUuid::fromString(QStringLiteral("33333333-3333-3333-3333-333333333333"));

// Each call makes a new request that counts as fresh, even with the same arguments. To play a
// request again, a test has to keep the object and pass it twice.
MigrationRequest handoffRequest(Action action, const QUuid &client = boundClient,
                                const std::optional<QUuid> &snapshot = handoffSnapshot)
{
    return MigrationRequest(action, client, snapshot, 0, 0, std::nullopt, std::nullopt, std::nullopt);
}

// Sets the phase and the peer directly, without the requests that would normally lead there. No
// request has been accepted yet, so the first one cannot be taken for a replay.
MigrationHandoff boundIn(Phase phase)
{
    MigrationHandoff handoff;
    handoff.phase = phase;
    handoff.peer = boundClient;
    return handoff;
}

} // namespace

// Lets the two enums be used as column types in the test data, which holds its values by meta
// type.
Q_DECLARE_METATYPE(kivora::MigrationHandoff::Phase)
Q_DECLARE_METATYPE(kivora::MigrationRequest::Action)

class MigrationHandoffTest : public QObject {
    Q_OBJECT

private slots:
    // Every action in every phase, from the bound peer with the served snapshot. An empty
    // sentence means the request passes; then `after` is the phase it leads to.
    void transitionsOfTheBoundPeer_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<Phase>("after");
        QTest::addColumn<bool>("peerKept");
        // Short names keep the table below readable. `handed` and `ended` both belong to the
        // phases after release: `pause` gets its own sentence, while `block`, `reserve` and
        // `withdraw` share the other.
        const QString handed = MigrationHandoff::handedOverText;
        const QString ended = MigrationHandoff::transferEndedText;
        const QString wrong = MigrationHandoff::wrongPhaseText;
        const QString early = MigrationHandoff::notCompleteText;
        struct Row {
            Phase phase;
            Action action;
            QString sentence;
            Phase after;
            bool peerKept;
        };
        // Four phases times seven actions, 28 rows. The way forward is `reserve`, `release`,
        // `finished`. Sending the action that led to the current phase again passes and changes
        // nothing, so a client that missed an answer can repeat its step with a new request.
        // `release` is no longer accepted once archived. `withdraw` always leads back to `sending`
        // and drops the peer, until `release` has made the handover final.
        const QList<Row> rows{
            {Phase::sending, Action::inspect, {}, Phase::sending, true},
            {Phase::sending, Action::block, {}, Phase::sending, true},
            {Phase::sending, Action::pause, {}, Phase::sending, true},
            {Phase::sending, Action::reserve, {}, Phase::reserved, true},
            {Phase::sending, Action::withdraw, {}, Phase::sending, false},
            {Phase::sending, Action::release, wrong, Phase::sending, true},
            {Phase::sending, Action::finished, early, Phase::sending, true},
            {Phase::reserved, Action::inspect, {}, Phase::reserved, true},
            {Phase::reserved, Action::block, {}, Phase::reserved, true},
            {Phase::reserved, Action::pause, {}, Phase::reserved, true},
            {Phase::reserved, Action::reserve, {}, Phase::reserved, true},
            {Phase::reserved, Action::withdraw, {}, Phase::sending, false},
            {Phase::reserved, Action::release, {}, Phase::retired, true},
            {Phase::reserved, Action::finished, early, Phase::reserved, true},
            {Phase::retired, Action::inspect, {}, Phase::retired, true},
            {Phase::retired, Action::block, handed, Phase::retired, true},
            {Phase::retired, Action::pause, ended, Phase::retired, true},
            {Phase::retired, Action::reserve, handed, Phase::retired, true},
            {Phase::retired, Action::withdraw, handed, Phase::retired, true},
            {Phase::retired, Action::release, {}, Phase::retired, true},
            {Phase::retired, Action::finished, {}, Phase::archived, true},
            {Phase::archived, Action::inspect, {}, Phase::archived, true},
            {Phase::archived, Action::block, handed, Phase::archived, true},
            {Phase::archived, Action::pause, ended, Phase::archived, true},
            {Phase::archived, Action::reserve, handed, Phase::archived, true},
            {Phase::archived, Action::withdraw, handed, Phase::archived, true},
            {Phase::archived, Action::release, wrong, Phase::archived, true},
            {Phase::archived, Action::finished, {}, Phase::archived, true},
        };
        for (const Row &row : rows) {
            // Built from both texts, so each row has a name of its own, and a failure names the
            // phase and the action.
            const QString name = MigrationHandoff::phaseText(row.phase) + QLatin1Char(' ')
                                 + MigrationRequest::actionText(row.action);
            QTest::newRow(qPrintable(name)) << row.phase << row.action << row.sentence << row.after << row.peerKept;
        }
    }

    void transitionsOfTheBoundPeer()
    {
        QFETCH(Phase, phase);
        QFETCH(Action, action);
        QFETCH(QString, sentence);
        QFETCH(Phase, after);
        QFETCH(bool, peerKept);
        const MigrationHandoff before = boundIn(phase);
        MigrationHandoff next;
        // An empty sentence is expected when nothing is thrown. Only then has `next` been
        // assigned.
        QCOMPARE(pairingFailureOf([&] { next = before.checkTransition(handoffRequest(action), handoffSnapshot); }),
                 sentence);
        QCOMPARE(before, boundIn(phase)); // the check never changes the value it is called on
        // After a refusal `next` is still the default value and says nothing about the transition,
        // so `after` and `peerKept` are not compared.
        if (!sentence.isEmpty())
            return;
        QCOMPARE(next.phase, after);
        // Only whether there is a peer is checked here; which client it is gets compared in
        // `firstInspectBindsAndWithdrawFreesTheJob`.
        QCOMPARE(next.peer.has_value(), peerKept);
    }

    // Cases beyond the bound peer with the right snapshot: another client, nobody bound, or a
    // request without a snapshot id. `bound` decides whether `boundClient` is the peer, `client`
    // who is asking.
    void bindingAndStrangers_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QUuid>("client");
        QTest::addColumn<bool>("withSnapshot");
        QTest::addColumn<QString>("sentence");
        const QString elsewhere = MigrationHandoff::boundElsewhereText;
        const QString changed = MigrationHandoff::snapshotChangedText;
        QTest::newRow("second client's inspect") << true << Phase::sending << Action::inspect << otherClient << true << elsewhere;
        QTest::newRow("block without snapshot") << true << Phase::sending << Action::block << boundClient << false << changed;
        // With nobody bound there is no one to protect, so any client may withdraw, provided it
        // names the served snapshot; the row "withdraw, other snapshot" is refused for lacking it.
        QTest::newRow("withdraw, nobody bound, any client") << false << Phase::sending << Action::withdraw << otherClient << true
                                                             << QString();
        QTest::newRow("withdraw from a stranger") << true << Phase::sending << Action::withdraw << otherClient << true << elsewhere;
        QTest::newRow("withdraw, other snapshot") << false << Phase::sending << Action::withdraw << otherClient << false << changed;
        // Reserved without a peer is a state of its own: not even `boundClient` may fetch blocks,
        // as it has not been bound. An inspect still passes.
        QTest::newRow("reserved without peer refuses block") << false << Phase::reserved << Action::block << boundClient << true
                                                              << elsewhere;
        QTest::newRow("reserved without peer still inspects") << false << Phase::reserved << Action::inspect << boundClient
                                                               << true << QString();
    }

    void bindingAndStrangers()
    {
        QFETCH(bool, bound);
        QFETCH(Phase, phase);
        QFETCH(Action, action);
        QFETCH(QUuid, client);
        QFETCH(bool, withSnapshot);
        QFETCH(QString, sentence);
        // The default value has no peer but starts in its own phase, so the phase of the row is
        // set afterwards for both cases.
        MigrationHandoff handoff = bound ? boundIn(phase) : MigrationHandoff{};
        handoff.phase = phase;
        // An explicit `nullopt` is needed: leaving the argument out would fill in the served
        // snapshot by default.
        const std::optional<QUuid> snapshot = withSnapshot ? std::optional(handoffSnapshot) : std::nullopt;
        QCOMPARE(pairingFailureOf([&] { handoff.checkTransition(handoffRequest(action, client, snapshot), handoffSnapshot); }),
                 sentence);
    }

    // Follows one value through four states: no peer, bound by the first inspect, freed by the
    // withdrawal, then bound to a different client. Each step goes on from the value returned by
    // the one before.
    void firstInspectBindsAndWithdrawFreesTheJob()
    {
        const MigrationHandoff fresh;
        const MigrationHandoff bound = fresh.checkTransition(handoffRequest(Action::inspect), handoffSnapshot);
        QCOMPARE(bound.peer, std::optional(boundClient));
        const MigrationHandoff freed = bound.checkTransition(handoffRequest(Action::withdraw), handoffSnapshot);
        QVERIFY(!freed.peer);
        // The same inspect from `otherClient` would be refused while `boundClient` is the peer; it
        // passes because the withdrawal removed that peer.
        const MigrationHandoff rebound = freed.checkTransition(handoffRequest(Action::inspect, otherClient), handoffSnapshot);
        QCOMPARE(rebound.peer, std::optional(otherClient));
    }

    // A request recorded on the network and played again is refused; the state stays.
    void replayedRequestIsRefused()
    {
        MigrationHandoff handoff = boundIn(Phase::reserved);
        // Made before `reserve` on purpose, so that it is the older of the two. Swapping these
        // lines would take away what the second refusal below tests.
        const MigrationRequest withdraw = handoffRequest(Action::withdraw);
        const MigrationRequest reserve = handoffRequest(Action::reserve);
        // `reserve` is allowed in `reserved` and leaves the phase alone, so what matters here is
        // that the returned value remembers the request. Without the assignment the replay would
        // pass.
        handoff = handoff.checkTransition(reserve, handoffSnapshot);
        QCOMPARE(pairingFailureOf([&] { handoff.checkTransition(reserve, handoffSnapshot); }), MigrationHandoff::replayedText);
        // An older request from before the last accepted one is a replay as well.
        QCOMPARE(pairingFailureOf([&] { handoff.checkTransition(withdraw, handoffSnapshot); }), MigrationHandoff::replayedText);
        QCOMPARE(handoff.phase, Phase::reserved);
        QCOMPARE(handoff.peer, std::optional(boundClient));
        // A fresh request of the same client passes.
        QCOMPARE(handoff.checkTransition(handoffRequest(Action::withdraw), handoffSnapshot).phase, Phase::sending);
    }

    // Saves a value and loads it again through the binary property list, which must give back an
    // equal one.
    void plistFormKeepsEveryField()
    {
        MigrationHandoff handoff = boundIn(Phase::retired);
        // Accepting an inspect changes neither the phase nor the peer, but the value now also
        // remembers a request, as it would in real use.
        handoff = handoff.checkTransition(handoffRequest(Action::inspect), handoffSnapshot);
        const QVariantMap value = handoff.toPlistValue();
        QCOMPARE(value.value("phase").toString(), QString("retired"));
        QCOMPARE(value.value("peer").toString(), QString("22222222-2222-2222-2222-222222222222"));
        QCOMPARE(MigrationHandoff::fromPlistValue(PropertyList::decodeDictionary(PropertyList::encodeBinary(value))), handoff);
        // Fields that are missing read as their defaults, so the phase alone is enough for a value
        // with no peer.
        QCOMPARE(MigrationHandoff::fromPlistValue({{"phase", "sending"}}), MigrationHandoff{});
        // A phase name that is not known must throw. Falling back to `sending` would open a
        // finished handover again.
        QVERIFY_THROWS_EXCEPTION(std::exception, MigrationHandoff::fromPlistValue({{"phase", "paused"}}));
    }
};

KIVORA_REGISTER_TEST(MigrationHandoffTest)
#include "MigrationHandoffTest.moc"
