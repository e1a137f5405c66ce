#include "KivoraCore/Wallet/LedgerCheckpoint.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletSchema.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

// The check at opening reads only the rows added since the ledger was last found intact (its
// checkpoint); what someone with the sqlite3 tool does to the rows before the checkpoint is
// found by the check of every row that follows the opening, and what they do to the
// checkpoint itself makes the opening read every row.

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

const QString checkpointDay = QStringLiteral("2024-03-10");
constexpr int coveredRows = 6;

QString awardID(int index)
{
    return QStringLiteral("typing_round:%1").arg(index);
}

void appendAwards(TrainingStore &store, int from, int to)
{
    store.queue().write([from, to](Database &database) {
        for (int index = from; index < to; ++index)
            WalletLedger::append(ledgerEvent(awardID(index), Kind::typing, 5, noonOfMarch(10), checkpointDay), database);
        WalletLedger::append(ledgerEvent(QStringLiteral("redeem:%1").arg(to), Kind::redeem, -3, noonOfMarch(10),
                                         checkpointDay, 60),
                             database);
    });
}

/// The checkpoint as stored, or an empty object.
QJsonObject storedCheckpoint(TrainingStore &store)
{
    const std::optional<QByteArray> data = store.read(
        [](Database &database) { return RewardState::readData(LedgerCheckpoint::stateKey, database); });
    return data ? QJsonDocument::fromJson(*data).object() : QJsonObject();
}

qint64 lastRowid(TrainingStore &store)
{
    return store.read([](Database &database) { return database.fetchScalar<qint64>("SELECT max(rowid) FROM rewardEvent"); });
}

using Opener = std::function<std::unique_ptr<TrainingStore>()>;

/// Six awards and a purchase under a checkpoint (rowids 1 to 7), then two awards and a
/// purchase after it (8 to 10), as a child's database stands after a few openings.
void fillPastCheckpoint(const Opener &open)
{
    appendAwards(*open(), 0, coveredRows);
    const auto store = open();
    QCOMPARE(storedCheckpoint(*store).value(QStringLiteral("rowid")).toString(), QStringLiteral("7"));
    appendAwards(*store, coveredRows, coveredRows + 2);
}

void fillPastCheckpoint(const TrainingFile &file)
{
    fillPastCheckpoint([&file] { return file.open(); });
}

bool opensCheckpointed(const TrainingFile &file)
{
    try {
        file.open();
        return true;
    } catch (const WalletIntegrityFailure &) {
        return false;
    }
}

QString moreStars(const QString &id)
{
    return QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(CAST(data AS TEXT),'\"stars\":5','\"stars\":50') "
                          "AS BLOB) WHERE id='%1';")
        .arg(id);
}

QString checkpointRowid(const QString &from, const QString &to)
{
    return QStringLiteral("UPDATE rewardState SET data=replace(CAST(data AS TEXT),'\"rowid\":\"%1\"','\"rowid\":\"%2\"') "
                          "WHERE key='ledgerCheckpoint';")
        .arg(from, to);
}

} // namespace

class LedgerCheckpointTest : public QObject {
    Q_OBJECT

private slots:
    void checkpointFollowsTheLedger()
    {
        TrainingFile file;
        fillPastCheckpoint(file);
        const auto store = file.open();
        QCOMPARE(storedCheckpoint(*store).value(QStringLiteral("rowid")).toString(), QString::number(lastRowid(*store)));
        QCOMPARE(storedCheckpoint(*store).value(QStringLiteral("count")).toInteger(), 10);
        QVERIFY(store->isLocalWalletIntact());
    }

    void tamperingIsFoundWhereverTheCheckpointStands_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("a covered row earns more") << moreStars(awardID(1));
        QTest::newRow("a covered row earns more, the checkpoint removed")
            << moreStars(awardID(1)) + QStringLiteral("DELETE FROM rewardState WHERE key='ledgerCheckpoint';");
        QTest::newRow("a covered row takes another signed row's data and signature")
            << QStringLiteral("UPDATE rewardEvent SET (data,signature)=(SELECT data,signature FROM rewardEvent "
                              "WHERE id='%1') WHERE id='%2';")
                   .arg(awardID(2), awardID(1));
        QTest::newRow("a covered purchase deleted")
            << QStringLiteral("DELETE FROM rewardEvent WHERE id='redeem:%1';").arg(coveredRows);
        QTest::newRow("a covered purchase deleted, the checkpoint's count lowered")
            << QStringLiteral("DELETE FROM rewardEvent WHERE id='redeem:%1';").arg(coveredRows)
                + QStringLiteral("UPDATE rewardState SET data=replace(CAST(data AS TEXT),'\"count\":7','\"count\":6') "
                                 "WHERE key='ledgerCheckpoint';");
        QTest::newRow("a later row earns more") << moreStars(awardID(coveredRows + 1));
        QTest::newRow("the checkpoint moved over an edited later row")
            << moreStars(awardID(coveredRows + 1)) + checkpointRowid(QStringLiteral("7"), QStringLiteral("10"));
        QTest::newRow("the checkpoint moved back to skip an edited covered row")
            << moreStars(awardID(0)) + checkpointRowid(QStringLiteral("7"), QStringLiteral("0"));
        QTest::newRow("a later purchase deleted")
            << QStringLiteral("DELETE FROM rewardEvent WHERE id='redeem:%1';").arg(coveredRows + 2);
    }

    void tamperingIsFoundWhereverTheCheckpointStands()
    {
        QFETCH(QString, script);
        TrainingFile file;
        fillPastCheckpoint(file);
        runSqliteScript(file, script);

        QVERIFY(!opensCheckpointed(file));
        QVERIFY(!file.open(ledgerKey(), false, std::nullopt, true)->isLocalWalletIntact());
    }

    // The opening trusts the rows under a checkpoint whose signature holds without reading
    // them; the check of every row that follows it on the store's worker finds what changed
    // there, and from then on every opening fails. A ledger cut back below its checkpoint
    // fails the opening itself.
    void coveredRowsAreCheckedAfterTheOpening_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("intact");
        QTest::newRow("nothing changed") << QString() << true << true;
        QTest::newRow("a covered row's day") << QStringLiteral("UPDATE rewardEvent SET day='2024-03-11' WHERE id='%1';")
                                                        .arg(awardID(3))
                                             << true << false;
        QTest::newRow("a covered row's signature")
            << QStringLiteral("UPDATE rewardEvent SET signature=zeroblob(32) WHERE id='%1';").arg(awardID(4)) << true
            << false;
        // The same bytes as text still carry their signature: no damage.
        QTest::newRow("a covered row's data as text")
            << QStringLiteral("UPDATE rewardEvent SET data=CAST(data AS TEXT) WHERE id='%1';").arg(awardID(5)) << true
            << true;
        QTest::newRow("a covered row earns more") << moreStars(awardID(1)) << true << false;
        QTest::newRow("a covered purchase deleted")
            << QStringLiteral("DELETE FROM rewardEvent WHERE id='redeem:%1';").arg(coveredRows) << true << false;
        QTest::newRow("the last covered row deleted")
            << QStringLiteral("DELETE FROM rewardEvent WHERE rowid=(SELECT max(rowid) FROM rewardEvent);") << false
            << false;
    }

    void coveredRowsAreCheckedAfterTheOpening()
    {
        QFETCH(QString, script);
        QFETCH(bool, opens);
        QFETCH(bool, intact);
        TrainingFile file;
        fillPastCheckpoint(file);
        file.open(); // its checkpoint now covers every row
        if (!script.isEmpty())
            runSqliteScript(file, script);

        if (!opens) {
            QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, TrainingStore(file.path(), ledgerKey(), false, std::nullopt));
            return;
        }
        {
            TrainingStore store(file.path(), ledgerKey(), false, std::nullopt);
            QCOMPARE(store.olderRowsChecked().result(), intact);
            if (!intact)
                QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure,
                                         store.read([](Database &database) { return WalletLedger::events(database); }));
        }
        QCOMPARE(opensCheckpointed(file), intact);
        QCOMPARE(file.open(ledgerKey(), false, std::nullopt, true)->isLocalWalletIntact(), intact);
    }

    void forgedRowAmongTheCoveredOnesIsFound()
    {
        TrainingFile file;
        fillPastCheckpoint(file);
        {
            // Below the first row, where the checkpoint's rows begin, with a signature of the
            // forger's own.
            Database database(file.path());
            database.execute(QStringLiteral("INSERT INTO rewardEvent (rowid,id,day,data,signature) SELECT -1,'typing_round:F',"
                                            "day,CAST(replace(CAST(data AS TEXT),?,'typing_round:F') AS BLOB),"
                                            "zeroblob(32) FROM rewardEvent WHERE id=?"),
                             {awardID(0), awardID(0)});
        }
        QVERIFY(!opensCheckpointed(file));
    }

    void anotherChildsLedgerWithItsCheckpointIsFound()
    {
        TrainingFile mine;
        TrainingFile theirs;
        KeyringRecords keyring;
        fillPastCheckpoint([&] { return keyring.open(mine, QStringLiteral("A.sqlite")); });
        fillPastCheckpoint([&] { return keyring.open(theirs, QStringLiteral("B.sqlite")); });
        appendAwards(*keyring.open(theirs, QStringLiteral("B.sqlite")), 20, 40);
        // Their checkpoint now covers every row copied below.
        QVERIFY(!storedCheckpoint(*keyring.open(theirs, QStringLiteral("B.sqlite"))).isEmpty());
        // The trigger calls a function the sqlite3 tool lacks: it is put back as it was.
        runSqliteScript(mine, QStringLiteral("ATTACH '%1' AS theirs;\nDROP TRIGGER signReward;\n"
                                       "DELETE FROM rewardEvent; INSERT INTO rewardEvent SELECT * FROM theirs.rewardEvent;\n"
                                       "DELETE FROM rewardState WHERE key IN ('ledgerSeal','ledgerCheckpoint');\n"
                                       "INSERT INTO rewardState SELECT * FROM theirs.rewardState\n"
                                       "    WHERE key IN ('ledgerSeal','ledgerCheckpoint');\n")
                            .arg(theirs.path())
                            + WalletSchema::copyingSigningTrigger + QLatin1Char(';'));

        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, keyring.open(mine, QStringLiteral("A.sqlite")));
        QVERIFY(!keyring.open(mine, QStringLiteral("A.sqlite"), true)->isLocalWalletIntact());
    }

    void rowsMovedUnderTheCheckpointStillOpen()
    {
        TrainingFile file;
        fillPastCheckpoint(file);
        runSqliteScript(file, QStringLiteral("UPDATE rewardEvent SET rowid=100 WHERE id='%1';").arg(awardID(2)));
        const auto store = file.open();
        // Every row was checked again, and the checkpoint now covers the rows where they stand.
        QCOMPARE(storedCheckpoint(*store).value(QStringLiteral("rowid")).toString(), QStringLiteral("100"));
        QCOMPARE(store->read([](Database &database) { return WalletLedger::events(database); }).size(), 10);
        QVERIFY(opensCheckpointed(file));
    }
};

KIVORA_REGISTER_TEST(LedgerCheckpointTest)
#include "LedgerCheckpointTest.moc"
