// A family table between this computer and the parents' phones on a real cloud folder: the
// parent who created the household, a second parent and the computer are three accounts.
#include "KivoraCore/BoardTables/FamilyJunqiTables.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraPlatform/Cloud/CloudPush.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace kivora;
using namespace kivora::test;
using namespace kivora::testing;
using Permission = CloudShareParticipant::Permission;

namespace {

// The owner name by which an account addresses its own zones. The same zone seen from another
// account needs the owner's record name instead.
const QString familyTableOwnZones = QString::fromLatin1(CloudZoneID::currentUserDefaultName);

// Builds a gomoku move. `version` is the room version the player saw, by which an outdated move is
// recognised, and `id` comes back in the receipt, so a new move needs a new id.
Command familyGomokuPlace(int point, qint64 version, const std::string &id)
{
    Command command{.type = "place"};
    command.to = point;
    command.version = version;
    command.id = id;
    return command;
}

/// The sentence `call` throws; empty when it throws nothing.
QString familyTableSentenceOf(const std::function<void()> &call)
{
    // Other exception types pass through and fail the test instead of being taken for a refusal.
    try {
        call();
    } catch (const KivoraError &failure) {
        return failure.message();
    }
    return {};
}

} // namespace

// Drives both directions of a family table. A parent's join or move is an input record in the
// device's control zone; the computer reads it, applies it to its local store and publishes the
// room to the activity zone, where the parents read it. The first tests call these steps one by
// one through handle() and send(), the later ones leave them to a JunqiHost. init() builds a new
// cloud, three accounts and a local store for each test, and cleanup() takes them down.
class FamilyJunqiExchangeTest : public QObject {
    Q_OBJECT

private:
    // Holds the folder that the three accounts below work on, so it has to outlive them.
    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_parent;
    FamilyAccount m_second;
    FamilyAccount m_mac;
    QString m_parentName;
    QString m_secondName;
    // The ids are made once with the test object and stay the same from test to test. That causes
    // no clash, because init() starts with a new cloud.
    const QUuid m_device = QUuid::createUuid();
    const QUuid m_family = QUuid::createUuid();
    const QUuid m_child = QUuid::createUuid();
    Household m_household;
    // The computer's copy of its assignment, read in init(). Later changes to the cloud record do
    // not reach it, which the withdrawal test relies on.
    MacAssignment m_assignment;
    // The file behind m_store, which must be released before it. The store is shared because a
    // JunqiHost keeps a reference too.
    std::unique_ptr<TrainingFile> m_file;
    std::shared_ptr<TrainingStore> m_store;

    // The last value is the pairing generation. It has to match the one in assignedChild(), or the
    // exchange is refused as belonging to another pairing.
    JunqiBinding binding() const { return {m_family, m_child, m_device, 1}; }
    // The control zone as its owner, the creating parent, addresses it.
    CloudZoneID control() const { return DeviceZones::control(m_device, familyTableOwnZones); }

    // The child as the household's record describes it: assigned to this device, in the first
    // generation.
    HouseholdChild assignedChild() const
    {
        HouseholdChild child{m_child, QStringLiteral("小明")};
        child.device = m_device;
        child.generation = 1;
        child.revision = 1;
        return child;
    }

    /// The household as the second parent reaches it: the creator's zone.
    Household secondsHousehold() const
    {
        // Left as it was, the owner name would point the second parent at zones of its own
        // account.
        Household household = m_household;
        household.zone.ownerName = m_parentName;
        return household;
    }

    // Opens the gomoku family table in the local store alone; nothing reaches the cloud until the
    // room is published.
    JunqiRoom openRoom() const
    {
        return BoardRoomStore::openBoardRoom(*m_store, BoardGameKind::gomoku, JunqiMode::family, binding(), std::nullopt,
                                             GoBoardSize::nineteen);
    }

    // Reads the tables from the cloud, so it shows what a parent's phone would see and not what
    // the local store holds.
    QList<FamilyJunqiState> parentsView(FamilyAccount &parent, const Household &household) const
    {
        return awaitCloud(parent->junqiStates(binding(), household));
    }

    /// This computer's side of one exchange: the pending input applied and the result published.
    JunqiRoom handle(JunqiRoom room) const
    {
        // Applying comes before publishing, so that the state sent out already carries the new
        // seat, the move and its receipt. Without a pending input the room is published as it is.
        if (const auto input = awaitCloud(m_mac->pendingJunqiInput(room, m_assignment)))
            room = BoardRoomStore::applyFamilyInput(*m_store, *input, room);
        awaitCloud(m_mac->publishJunqiState(room, m_assignment));
        return room;
    }

    // Sends a parent's input; an empty `command` is a request to join. The view is read again
    // first, because an input is checked against the table state it is given.
    void send(FamilyAccount &parent, const Household &household, const std::optional<Command> &command)
    {
        const QList<FamilyJunqiState> view = parentsView(parent, household);
        // Without a published table there is no state to answer, and first() on an empty list is
        // undefined.
        QVERIFY(!view.isEmpty());
        awaitCloud(parent->sendJunqiInput(view.first(), household, command));
    }

private slots:
    // The order matters: the zones and the child's record must exist before they are shared, the
    // shares must be accepted before the computer can reach zones of the creator's account, and
    // the assignment is read through them last.
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
        m_second = m_cloud->open();
        m_mac = m_cloud->open();
        m_parentName = awaitCloud(m_parent->accountRecordName());
        m_secondName = awaitCloud(m_second->accountRecordName());
        awaitCloud(m_mac->accountRecordName());
        m_household = HouseholdCloud::createHousehold(m_parent, m_family);
        HouseholdCloud::makeDeviceZones(m_parent, m_device, m_family);
        // Stored under the child's id, where a test later marks it as withdrawn.
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(m_child), control(),
                                   assignedChild().toJson());
        const auto activity = DeviceZones::activity(m_device, familyTableOwnZones);
        // The computer may write its control zone too, as some households let it.
        const auto controlURL = awaitCloud(m_parent->zoneShare(
            control(), {{m_mac.account, Permission::ReadWrite}, {m_second.account, Permission::ReadWrite}}));
        // The second parent may write inputs to the control zone but can merely read the activity
        // zone, so it sees the tables and cannot publish a state itself.
        const auto activityURL = awaitCloud(m_parent->zoneShare(
            activity, {{m_mac.account, Permission::ReadWrite}, {m_second.account, Permission::ReadOnly}}));
        for (FamilyAccount *account : {&m_mac, &m_second}) {
            HouseholdCloud::accept(*account, *controlURL);
            HouseholdCloud::accept(*account, *activityURL);
        }
        m_assignment = awaitCloud(m_mac->macAssignment(m_device, m_family, m_child, m_parentName));
        m_file = std::make_unique<TrainingFile>();
        m_store = std::shared_ptr<TrainingStore>(m_file->open());
    }

    // Releases in the reverse order of init(): the store before its file, and the accounts before
    // the cloud they are connected to.
    void cleanup()
    {
        m_store.reset();
        m_file.reset();
        m_parent = {};
        m_second = {};
        m_mac = {};
        m_cloud.reset();
    }

    // Follows one table from the invitation through moves and receipts, with the computer's side
    // run by hand through handle(). Between two calls of handle() the parents' inputs stay
    // unanswered, which is what several of the refusals need.
    void aParentJoinsPlaysAndTheSecondParentIsRefused()
    {
        JunqiRoom room = handle(openRoom());
        QList<FamilyJunqiState> view = parentsView(m_parent, m_household);
        QCOMPARE(view.size(), 1);
        QVERIFY(view.first().awaitsOpponent());
        // The board is withheld from the parents until one of them has taken the seat.
        QVERIFY(!view.first().board);

        send(m_parent, m_household, std::nullopt);
        // Repeating the join writes nothing and fails nothing.
        send(m_parent, m_household, std::nullopt);
        // The computer has not handled the join yet. The second parent is refused on its own side,
        // by the input already waiting in the cloud.
        QCOMPARE(familyTableSentenceOf([&] { send(m_second, secondsHousehold(), std::nullopt); }),
                 QStringLiteral("另一位家长已接受邀请。"));
        room = handle(room);
        QCOMPARE(room.opponent, m_parentName);
        view = parentsView(m_parent, m_household);
        QCOMPARE(view.first().opponent, m_parentName);
        QVERIFY(view.first().board);

        // A handled join is not pending again.
        QVERIFY(!awaitCloud(m_mac->pendingJunqiInput(room, m_assignment)));
        // The child plays straight into the local store; the parents learn of it from the next
        // handle().
        room = BoardRoomStore::applyBoardCommand(*m_store, room.id, std::nullopt, familyGomokuPlace(0, room.version, "child-1"));
        room = handle(room);

        // Moves need the published version, and wait for the receipt of the one before.
        QCOMPARE(familyTableSentenceOf([&] { send(m_parent, m_household, familyGomokuPlace(1, room.version - 1, "p-1")); }),
                 QStringLiteral("棋局已更新，请重新选择。"));
        send(m_parent, m_household, familyGomokuPlace(1, room.version, "p-1"));
        // The same id again counts as a repeat and is accepted silently, whereas p-2 just below is
        // a new move and has to wait.
        send(m_parent, m_household, familyGomokuPlace(1, room.version, "p-1"));
        QCOMPARE(familyTableSentenceOf([&] { send(m_parent, m_household, familyGomokuPlace(2, room.version, "p-2")); }),
                 QStringLiteral("请等待孩子的电脑确认上一步。"));
        // For the second parent the taken seat is reported, not the move that is still waiting.
        QCOMPARE(familyTableSentenceOf([&] { send(m_second, secondsHousehold(), familyGomokuPlace(2, room.version, "s-1")); }),
                 QStringLiteral("另一位家长已接受邀请。"));
        const qint64 before = room.version;
        room = handle(room);
        // One version step, although p-1 was sent twice: the repeat did not become a second move.
        QCOMPARE(room.version, before + 1);
        // The receipt names the handled command, and an empty second value means that it was
        // accepted.
        QCOMPARE(room.receipt, (JunqiReceipt{QStringLiteral("p-1"), std::nullopt}));
        QCOMPARE(parentsView(m_parent, m_household).first().receipt, room.receipt);
        // Handled: the same input is not applied again.
        QVERIFY(!awaitCloud(m_mac->pendingJunqiInput(room, m_assignment)));

        // A move the rules refuse comes back as the receipt's error.
        room = BoardRoomStore::applyBoardCommand(*m_store, room.id, std::nullopt, familyGomokuPlace(5, room.version, "child-2"));
        room = handle(room);
        // The id p-2 is free to use, since its earlier attempt was refused before anything was
        // written. Point 5 was taken by the child just above, and the phone sends the move all the
        // same, leaving the rules to the computer.
        send(m_parent, m_household, familyGomokuPlace(5, room.version, "p-2"));
        room = handle(room);
        QCOMPARE(room.receipt, (JunqiReceipt{QStringLiteral("p-2"), QStringLiteral("这个交叉点已经有棋子了。")}));
        QCOMPARE(parentsView(m_parent, m_household).first().receipt, room.receipt);
    }

    // The seat depends on which account wrote the input record, not just on the player it names.
    void anInputWrittenByAnotherAccountDoesNotTakeTheSeat()
    {
        const JunqiRoom room = handle(openRoom());
        // One input record per room, named after the room's id. The computer addresses the zone by
        // the creator's name because it is not the owner.
        const CloudRecordID inputID(QStringLiteral("junqi-input-") + uuidText(room.id),
                                    DeviceZones::control(m_device, m_parentName));
        // The computer's own account writes an input that names the parent as its player.
        CloudRecord forged(FamilyPairing::junqiInputType, inputID);
        // The payload is the one a real join would have, with no command, so the writing account
        // is the single difference from the second half of the test.
        setRecordPayload(forged, FamilyJunqiInput{room.id, m_parentName, std::nullopt}.toJson());
        awaitCloud(m_mac->saveRecord(forged));
        QVERIFY(!awaitCloud(m_mac->pendingJunqiInput(room, m_assignment)));
        // The same record in the parent's own hand is the parent's join.
        CloudRecord written = *awaitCloud(m_parent->record(inputID.recordName, control(), m_parent->database(control())));
        // The existing record is fetched and changed, so the computer remains its creator while
        // the parent becomes its last writer. That the join now counts shows that the last writer
        // decides.
        setRecordPayload(written, FamilyJunqiInput{room.id, m_parentName, std::nullopt}.toJson());
        awaitCloud(m_parent->saveRecord(written));
        QCOMPARE(awaitCloud(m_mac->pendingJunqiInput(room, m_assignment))->player, m_parentName);
    }

    // Checks the computer's own refusal, for an input that did not pass the checks of
    // sendJunqiInput().
    void aSecondParentsInputLeavesTheSeatedTableAsItWas()
    {
        JunqiHost host(m_store, QUuid::createUuid());
        host.setFamilyCloud([this] { return m_mac.pairing.get(); });
        host.setAssignment(m_assignment);
        host.openTable(JunqiMode::family, BoardGameKind::gomoku, GoBoardSize::nineteen, std::nullopt);
        JunqiTable &table = host.table(BoardGameKind::gomoku);
        // The end of the invitation means that the table has been published, without which the
        // parent would find nothing to join.
        QTRY_VERIFY_WITH_TIMEOUT(!table.inviting(), 10000);
        send(m_parent, m_household, std::nullopt);
        // No push is connected in this test, so the pass that picks up the join is started by
        // hand.
        host.familyPass();
        QTRY_COMPARE_WITH_TIMEOUT(table.room()->opponent, std::optional<QString>(m_parentName), 10000);
        // A copy to compare with after the intrusion, taken once the seat is filled.
        const JunqiRoom seated = *table.room();

        // The second parent's phone overwrites the table's input in its own hand, past the
        // refusal its own side would give.
        const CloudZoneID sharedControl = DeviceZones::control(m_device, m_parentName);
        CloudRecord input = *awaitCloud(m_second->record(QStringLiteral("junqi-input-") + uuidText(seated.id),
                                                         sharedControl, m_second->database(sharedControl)));
        // The second parent names itself and uses the current version, so neither a mismatched
        // author nor an outdated move can be the reason for the refusal: the seat is taken.
        setRecordPayload(input, FamilyJunqiInput{seated.id, m_secondName, familyGomokuPlace(1, seated.version, "s-1")}
                                    .toJson());
        awaitCloud(m_second->saveRecord(input));
        host.familyPass();
        // This sentence comes from the computer and differs from the one the sending side gives
        // for a taken seat, so it shows which of the two refused.
        QTRY_COMPARE_WITH_TIMEOUT(table.problem(), std::optional<QString>(QStringLiteral("另一位家长已入座。")), 10000);
        // The room in the host, the stored room and the published state must all be as before; a
        // refused input may not even raise the version.
        QCOMPARE(table.room()->toJson(), seated.toJson());
        QCOMPARE(BoardRoomStore::boardRooms(*m_store).first().toJson(), seated.toJson());
        const QList<FamilyJunqiState> view = parentsView(m_parent, m_household);
        QCOMPARE(view.first().opponent, m_parentName);
        QCOMPARE(view.first().version, seated.version);
        host.stop();
    }

    void aWithdrawnChildStopsOpenTablesButNotTheirClosing()
    {
        // Closed without a record: nothing is written.
        JunqiRoom unpublished = JunqiRoom::create(BoardGameKind::chess, JunqiMode::family, binding(), std::nullopt,
                                                  GoBoardSize::nineteen);
        // A table that was closed before it was ever published has nothing to withdraw, so no
        // state record may appear.
        unpublished.closed = true;
        awaitCloud(m_mac->publishJunqiState(unpublished, m_assignment));
        QVERIFY(!awaitCloud(m_parent->record(QStringLiteral("junqi-") + uuidText(m_child),
                                             DeviceZones::activity(m_device, familyTableOwnZones),
                                             m_parent->database(control()))));
        JunqiRoom room = handle(openRoom());
        QCOMPARE(parentsView(m_parent, m_household).size(), 1);

        // The child is withdrawn in the cloud while m_assignment still describes it as active. The
        // refusals below therefore depend on the record being looked up again during the exchange.
        CloudRecord withdrawn =
            *awaitCloud(m_parent->record(uuidText(m_child), control(), m_parent->database(control())));
        withdrawn.setValue(QStringLiteral("withdrawn"), CloudValue(true));
        awaitCloud(m_parent->saveRecord(withdrawn));
        ++room.version;
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(m_mac->publishJunqiState(room, m_assignment)); }),
                 QStringLiteral("孩子或设备的配对已变更，请重新邀请。"));
        QCOMPARE(inactiveBindingOf([&] { send(m_parent, m_household, std::nullopt); }),
                 QStringLiteral("孩子或设备的配对已变更，请重新邀请。"));
        // Closing has to work for a withdrawn child too, or the parents would go on seeing a table
        // that nobody serves.
        room = BoardRoomStore::closeBoardRoom(*m_store, room.id);
        awaitCloud(m_mac->publishJunqiState(room, m_assignment));
        QVERIFY(parentsView(m_parent, m_household).isEmpty());

        JunqiRoom foreign = room;
        // The assignment has generation 1. A room of generation 2 is refused both for publishing
        // and for reading inputs, with a sentence for each, although this room is closed.
        foreign.binding->generation = 2;
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(m_mac->publishJunqiState(foreign, m_assignment)); }),
                 QStringLiteral("此邀请已失效。"));
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(m_mac->pendingJunqiInput(foreign, m_assignment)); }),
                 QStringLiteral("此棋局的设备绑定已变更。"));
        Household other = m_household;
        // The same binding under another household id must not show any tables.
        other.id = QUuid::createUuid();
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(m_parent->junqiStates(binding(), other)); }),
                 QStringLiteral("家庭已变更。"));
    }

    void aTableThatDoesNotDecodeLeavesTheOthersShownAndIsKept_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // A table of the computer with `key` set to `value` (undefined: removed); without a
        // key the entry is `value` itself.
        QTest::newRow("not an object") << QString() << QJsonValue(3);
        QTest::newRow("a game of a later version") << "gameKind" << QJsonValue("checkers");
        QTest::newRow("version as text") << "version" << QJsonValue("2");
        QTest::newRow("no room") << "room" << QJsonValue(QJsonValue::Undefined);
    }

    // One record holds the tables of a child: the first directly, the others in its otherTables
    // list. An entry there that cannot be read must neither hide its neighbours nor be lost when
    // the record is written again.
    void aTableThatDoesNotDecodeLeavesTheOthersShownAndIsKept()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        auto open = [this](BoardGameKind kind) {
            return BoardRoomStore::openBoardRoom(*m_store, kind, JunqiMode::family, binding(), std::nullopt,
                                                 GoBoardSize::nineteen);
        };
        const JunqiRoom gomoku = open(BoardGameKind::gomoku);
        const JunqiRoom chess = open(BoardGameKind::chess);
        awaitCloud(m_mac->publishJunqiState(gomoku, m_assignment));
        awaitCloud(m_mac->publishJunqiState(chess, m_assignment));
        // The computer's own state record, as a damaged or later version of it writes it:
        // the broken table between the first and the chess table.
        const CloudZoneID activity = m_assignment.activity;
        CloudRecord stored =
            *awaitCloud(m_mac->record("junqi-" + uuidText(m_child), activity, m_mac->database(activity)));
        QJsonObject tables = recordPayloadJson(stored).toObject();
        const QJsonArray others = tables.value("otherTables").toArray();
        // Two tables were published and the list holds one, the chess table; gomoku is the first
        // and stands outside it.
        QCOMPARE(others.size(), 1);
        QJsonValue broken = value;
        if (!key.isEmpty()) {
            QJsonObject table = others.first().toObject();
            // A room id of its own keeps the broken entry from passing for a second copy of the
            // chess table it was made from.
            table.insert("room", uuidText(QUuid::createUuid()));
            if (value.isUndefined())
                table.remove(key);
            else
                table.insert(key, value);
            broken = table;
        }
        // The broken entry comes first, so the chess table is found only if reading goes on after
        // the failure.
        tables.insert("otherTables", QJsonArray{broken, others.first()});
        setRecordPayload(stored, tables);
        awaitCloud(m_mac->saveRecord(stored));

        // A set, because the order of the tables does not matter here.
        auto rooms = [this] {
            QSet<QUuid> ids;
            for (const FamilyJunqiState &state : parentsView(m_parent, m_household))
                ids.insert(state.room);
            return ids;
        };
        // This also demands the warning: the test fails if the message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped: junqi-"));
        QCOMPARE(rooms(), (QSet<QUuid>{gomoku.id, chess.id}));
        // Reported once: neither the next read nor a rewrite of the record logs it again,
        // and the rewrite keeps it as it was.
        QTest::failOnWarning(QRegularExpression("A zone record was skipped"));
        QCOMPARE(rooms(), (QSet<QUuid>{gomoku.id, chess.id}));
        const JunqiRoom go = open(BoardGameKind::go);
        // Adding a third table makes the computer write the whole record again, with the broken
        // entry still in it.
        awaitCloud(m_mac->publishJunqiState(go, m_assignment));
        QCOMPARE(rooms(), (QSet<QUuid>{gomoku.id, chess.id, go.id}));
        const CloudZoneID parentsActivity = DeviceZones::activity(m_device, familyTableOwnZones);
        const CloudRecord rewritten =
            *awaitCloud(m_parent->record("junqi-" + uuidText(m_child), parentsActivity, m_parent->database(parentsActivity)));
        // Compares the entry as a JSON value, so a field dropped or altered by the rewrite would
        // be noticed.
        QVERIFY(recordPayloadJson(rewritten).toObject().value("otherTables").toArray().contains(broken));
    }

    // Here the host does the computer's side by itself, from the invitation to the withdrawal, and
    // the test waits for each result because the passes run alongside it.
    void theHostsFamilyPassPlaysTheTableAndWithdrawsItWhenClosed()
    {
        // Outlives the host, whose table may still signal a change as it is destroyed.
        bool invited = false;
        JunqiHost host(m_store, QUuid::createUuid());
        // The host asks for the pairing through this callback and gets a plain pointer; the
        // account member keeps the ownership.
        host.setFamilyCloud([this] { return m_mac.pairing.get(); });
        for (const BoardGameKind kind : BoardGameKind::allCases())
            host.table(kind).setSignedIn([](const QUuid &) { return true; });
        host.setAssignment(m_assignment);
        JunqiTable &table = host.table(BoardGameKind::gomoku);
        // The family pass starts inside openTable and may publish the table before it returns
        // (the cloud serves its reads and writes on this thread while its worker is idle), so
        // the invitation is seen as it starts rather than looked for afterwards.
        connect(&table, &JunqiTable::changed, this, [&table, &invited] { invited = invited || table.inviting(); });
        host.openTable(JunqiMode::family, BoardGameKind::gomoku, GoBoardSize::nineteen, std::nullopt);
        QVERIFY(invited);
        QVERIFY(host.workerRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!table.inviting(), 10000);
        QVERIFY(!table.problem());
        // The subscription is set up by the host's passes too, so it may come later than the end
        // of the invitation.
        QTRY_VERIFY_WITH_TIMEOUT(host.subscribed(), 10000);

        send(m_parent, m_household, std::nullopt);
        host.familyPass();
        QTRY_COMPARE_WITH_TIMEOUT(table.room()->opponent, std::optional<QString>(m_parentName), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(parentsView(m_parent, m_household).first().board.has_value(), 10000);

        // The child's move reaches the parents at once.
        table.play(familyGomokuPlace(0, table.room()->version, "child-1"), table.room()->id);
        // No familyPass() is called after the move: playing at the table has to publish it by
        // itself.
        QTRY_COMPARE_WITH_TIMEOUT(parentsView(m_parent, m_household).first().version, table.room()->version, 10000);

        // A copy, since the room is closed next and its last state is needed again below.
        const JunqiRoom played = *table.room();
        host.closeRoom(played);
        // The withdrawal is done when the parents no longer see the table and the store has none
        // waiting. With nothing left to serve, the worker has to stop as well.
        QTRY_VERIFY_WITH_TIMEOUT(!host.withdrawals(), 10000);
        QVERIFY(parentsView(m_parent, m_household).isEmpty());
        QVERIFY(BoardRoomStore::boardWithdrawals(*m_store).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!host.workerRunning(), 10000);
        // A phone may still hold the state from before the closing. Its move must be refused even
        // though its version was right at that time.
        QCOMPARE(familyTableSentenceOf([&] {
                     awaitCloud(m_parent->sendJunqiInput(FamilyJunqiState::of(played, binding()), m_household,
                                                        familyGomokuPlace(3, played.version, "p-9")));
                 }),
                 QStringLiteral("本次邀请已结束。"));
    }

    // The parent's phone is a second process on the same cloud folder, so the two sides can learn
    // of each other's moves only through the cloud, and here within the time that a push allows.
    void theParentsPhoneInItsOwnProcessPlaysThroughPushes()
    {
        JunqiHost host(m_store, QUuid::createUuid());
        host.setFamilyCloud([this] { return m_mac.pairing.get(); });
        for (const BoardGameKind kind : BoardGameKind::allCases())
            host.table(kind).setSignedIn([](const QUuid &) { return true; });
        // This computer runs a pass as soon as a parent's input is pushed, as the program does.
        connect(m_mac.container.get(), &CloudContainer::pushReceived, &host, [&host](const CloudPush &push) {
            // Pushes for other subscriptions start no pass. With the host as the connection's
            // context, the connection ends together with the host.
            if (push.subscriptionID == FamilyPairing::junqiInputsSubscriptionID)
                host.familyPass();
        });
        host.setAssignment(m_assignment);
        host.openTable(JunqiMode::family, BoardGameKind::gomoku, GoBoardSize::nineteen, std::nullopt);
        JunqiTable &table = host.table(BoardGameKind::gomoku);
        // The phone must not join before the subscription exists, or there would be no push to
        // bring the join here.
        QTRY_VERIFY_WITH_TIMEOUT(host.subscribed(), 10000);

        // The phone uses the parent's account but keeps its files in a folder of its own.
        const HouseholdPeerProcess phone(m_cloud->folder(), m_parent.account, QStringLiteral("parents"),
                                         m_cloud->folder() + QStringLiteral("/parents-phone"));
        const QStringList tableArguments{m_device.toString(QUuid::WithoutBraces), m_child.toString(QUuid::WithoutBraces),
                                         QStringLiteral("1")};
        QProcess watcher;
        phone.start(watcher, QStringList{QStringLiteral("junqi-watch")} + tableArguments + QStringList{QStringLiteral("60")});
        QByteArray seen;
        // Collects the watcher's output and looks for a whole line in it; the added line end keeps
        // the start of a longer line from matching. The text is not cleared, so a line that
        // arrived earlier is found as well.
        const auto waitForLine = [&](const QByteArray &line) {
            QTRY_VERIFY_WITH_TIMEOUT((seen += watcher.readAllStandardOutput()).contains(line + '\n'), 20000);
        };
        waitForLine("watching=1");

        // Each push brings the other side's move within a second (the beat alone takes 3).
        QElapsedTimer clock;
        phone.require(QStringList{QStringLiteral("junqi-join")} + tableArguments);
        // The clock starts when the phone's command has returned, so its process start is not
        // counted.
        clock.start();
        // The limit of one second lies below the beat of three, so a join that arrived by the beat
        // would normally come too late.
        QTRY_COMPARE_WITH_TIMEOUT(table.room()->opponent, std::optional<QString>(m_parentName), 1000);
        qInfo("the parent's join reached this computer after %lld ms", clock.elapsed());
        // The fields are the number of tables, the version, the opponent and the last receipt. The
        // version goes from 1 to 2 with the child's move and to 3 with the parent's.
        waitForLine(QStringLiteral("tables=1|1|%1|-").arg(m_parentName).toUtf8());

        table.play(familyGomokuPlace(0, table.room()->version, "child-1"), table.room()->id);
        clock.restart();
        waitForLine(QStringLiteral("tables=1|2|%1|-").arg(m_parentName).toUtf8());
        // waitForLine() allows 20 seconds, so the time of the push has to be checked separately.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));

        // The parent's move goes to point 1 under the id p-1, which the receipt below and the
        // watcher's last field must then show.
        phone.require(QStringList{QStringLiteral("junqi-place")} + tableArguments + QStringList{"1", "p-1"});
        clock.restart();
        QTRY_COMPARE_WITH_TIMEOUT(table.room()->receipt, (std::optional<JunqiReceipt>(JunqiReceipt{"p-1", std::nullopt})),
                                  1000);
        qInfo("the parent's move reached this computer after %lld ms", clock.elapsed());
        waitForLine(QStringLiteral("tables=1|3|%1|p-1").arg(m_parentName).toUtf8());

        // The child leaves the table: the parent's phone sees it withdrawn.
        host.closeRoom(*table.room());
        waitForLine("tables=0|-|-|-");
        // The watcher is ended and waited for, so that it no longer uses the cloud folder when
        // cleanup() releases it.
        watcher.kill();
        watcher.waitForFinished();
    }

    // A new pairing generation ends the family table at once, even without the cloud, and leaves
    // the browser table alone.
    void aChangedAssignmentClosesTheFamilyTables()
    {
        JunqiHost host(m_store, QUuid::createUuid());
        // Passes reach the cloud only while the test lets them, so the withdrawal is seen waiting.
        bool cloudReachable = true;
        // A null pairing stands for a cloud that cannot be reached; the withdrawal then has to
        // stay in the store.
        host.setFamilyCloud([&] { return cloudReachable ? m_mac.pairing.get() : nullptr; });
        host.setAssignment(m_assignment);
        host.openTable(JunqiMode::family, BoardGameKind::gomoku, GoBoardSize::nineteen, std::nullopt);
        host.openTable(JunqiMode::browser, BoardGameKind::chess, GoBoardSize::nineteen, std::nullopt);
        const QUuid familyRoom = host.table(BoardGameKind::gomoku).room()->id;
        // Waits for the running pass as well, since one still under way could use the cloud after
        // it is switched off.
        QTRY_VERIFY_WITH_TIMEOUT(host.subscribed() && !host.busy(), 10000);
        cloudReachable = false;
        QCOMPARE(parentsView(m_parent, m_household).size(), 1);

        MacAssignment next = m_assignment;
        // Going from generation 1 to 2 is enough: the device and the child stay the same, and yet
        // the earlier table no longer belongs to the assignment.
        ++next.child.generation;
        host.setAssignment(next);
        QVERIFY(!host.table(BoardGameKind::gomoku).room());
        QVERIFY(host.table(BoardGameKind::chess).room());
        QVERIFY(host.withdrawals());
        // The closed room is kept in the store and not just in the host's memory, so that a later
        // pass can deal with it.
        const QList<JunqiRoom> waiting = BoardRoomStore::boardWithdrawals(*m_store);
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().id, familyRoom);
        QVERIFY(waiting.first().closed);

        // The closed table belongs to the earlier binding: the pass drops it without publishing.
        cloudReachable = true;
        host.familyPass();
        QTRY_VERIFY_WITH_TIMEOUT(!host.withdrawals(), 10000);
        QVERIFY(BoardRoomStore::boardWithdrawals(*m_store).isEmpty());
        // The parents' record still shows the table, because the entry was dropped without a write
        // to the cloud.
        QCOMPARE(parentsView(m_parent, m_household).size(), 1);
        QVERIFY(host.table(BoardGameKind::chess).room());
        // Stopping ends the worker and clears the assignment too.
        host.stop();
        QVERIFY(!host.workerRunning());
        QVERIFY(!host.assignment());
    }
};

KIVORA_REGISTER_TEST(FamilyJunqiExchangeTest)
#include "FamilyJunqiExchangeTest.moc"
