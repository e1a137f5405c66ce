/*
 * Pins down what a newly created training database looks like and checks it with programs that
 * share no code with the store. The sqlite3 tool reads the schema and tries an unsigned insert,
 * and openssl computes a ledger row's signature again. Where a tool works on the database file,
 * the store is opened once to apply the migrations and then closed. The expected names and texts
 * stand in the constants below, so an intended schema change has to be made there too.
 */
#include "KivoraCore/Database/DatabaseMigrator.h"
#include "KivoraCore/Training/TrainingMigrations.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryFile>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The order counts, because the test compares whole lists. A new migration also changes the total
// of 24 that the migration and store tests expect.
const QStringList migrationNames = {
    "training-v1",   "reading-v1",    "typing-rewards",           "knowledge-lessons", "reward-wallet",
    "wallet-signatures", "knowledge-read-duration", "wallet-reconciliation", "junqi", "board-game-archives",
    "vocabulary-v1", "independent-board-tables", "free-video-time", "wallet-recovery-copy", "wallet-ledger-seal", "wallet-rules-seal",
    "reading-session-revision", "record-seals", "wallet-keyed-outbox", "free-video-tally", "board-room-seals",
    "board-room-changes", "wallet-signed-inserts", "wallet-ledger-figures",
};

/// Every table, index and trigger of the final schema, as SQLite keeps its text (columns
/// added later are appended to their table's text).
const QMap<QString, QString> finalSchema = {
    {"tutorial", "CREATE TABLE tutorial (id INTEGER PRIMARY KEY)"},
    {"rounds", "CREATE TABLE rounds (id TEXT PRIMARY KEY, level INTEGER NOT NULL, correct INTEGER NOT NULL,\n"
               "    attempts INTEGER NOT NULL, eligible BOOLEAN NOT NULL, passed BOOLEAN NOT NULL,\n"
               "    completedAt DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP)"},
    {"levels", "CREATE TABLE levels (level INTEGER PRIMARY KEY, streak INTEGER NOT NULL, cleared BOOLEAN NOT NULL)"},
    {"readingAccess", "CREATE TABLE readingAccess (id INTEGER PRIMARY KEY)"},
    {"readingSessions", "CREATE TABLE readingSessions (id TEXT PRIMARY KEY, modified DOUBLE NOT NULL, data BLOB NOT NULL, revision INTEGER NOT NULL DEFAULT 0)"},
    {"typingAwards",
     "CREATE TABLE typingAwards (id TEXT PRIMARY KEY, date DATETIME NOT NULL, stars INTEGER NOT NULL, passage TEXT)"},
    {"typingAwardDate", "CREATE INDEX typingAwardDate ON typingAwards(date)"},
    {"recommendation", "CREATE TABLE recommendation (day TEXT PRIMARY KEY, work TEXT NOT NULL)"},
    {"knowledgePass",
     "CREATE TABLE knowledgePass (lessonID TEXT PRIMARY KEY, date DATETIME NOT NULL, stars INTEGER NOT NULL, seconds INTEGER)"},
    {"rewardEvent", "CREATE TABLE rewardEvent (id TEXT PRIMARY KEY, day TEXT NOT NULL, data BLOB NOT NULL, signature BLOB, "
                    "copyData BLOB, copySignature BLOB)"},
    {"rewardEventDay", "CREATE INDEX rewardEventDay ON rewardEvent(day)"},
    {"rewardEventParentKind",
     "CREATE INDEX rewardEventParentKind ON rewardEvent(CASE WHEN instr(CAST(data AS TEXT),'\"kind\":\"adjustment\"') "
     "THEN 'adjustment' WHEN instr(CAST(data AS TEXT),'\"kind\":\"catalog\"') THEN 'catalog' END) WHERE id GLOB 'parent_*'"},
    {"ledgerFigures", "CREATE TABLE ledgerFigures (id INTEGER PRIMARY KEY CHECK (id=1), data BLOB NOT NULL)"},
    {"rewardState", "CREATE TABLE rewardState (key TEXT PRIMARY KEY, data BLOB NOT NULL)"},
    {"giftOrder", "CREATE TABLE giftOrder (id TEXT PRIMARY KEY, data BLOB NOT NULL)"},
    {"rewardOutbox", "CREATE TABLE rewardOutbox (id TEXT PRIMARY KEY) WITHOUT ROWID"},
    {"walletQuarantine", "CREATE TABLE walletQuarantine (id TEXT, original BLOB, signature BLOB, found DATETIME NOT NULL)"},
    {"junqiRequest",
     "CREATE TABLE junqiRequest (room TEXT NOT NULL, actor TEXT NOT NULL, id TEXT NOT NULL, PRIMARY KEY(room,actor,id))"},
    {"junqiWithdrawal", "CREATE TABLE junqiWithdrawal (id TEXT PRIMARY KEY, data BLOB NOT NULL)"},
    {"junqiArchive", "CREATE TABLE junqiArchive (id TEXT PRIMARY KEY, label TEXT NOT NULL, board TEXT NOT NULL, "
                     "kind TEXT NOT NULL DEFAULT 'junqi')"},
    {"vocabularyRound", "CREATE TABLE vocabularyRound (\n"
                        "    id TEXT PRIMARY KEY, sequence INTEGER NOT NULL, grade INTEGER NOT NULL,\n"
                        "    cards TEXT NOT NULL, questions TEXT NOT NULL, cardsSeen INTEGER NOT NULL, hints TEXT NOT NULL)"},
    {"vocabularyRoundGrade", "CREATE INDEX vocabularyRoundGrade ON vocabularyRound(grade, sequence)"},
    {"vocabularyAttempt",
     "CREATE TABLE vocabularyAttempt (\n"
     "    roundID TEXT NOT NULL REFERENCES vocabularyRound(id), wordID TEXT NOT NULL, date DATETIME NOT NULL,\n"
     "    day TEXT NOT NULL, response TEXT NOT NULL, correct BOOLEAN NOT NULL, stage INTEGER,\n"
     "    counted BOOLEAN NOT NULL, stars INTEGER NOT NULL, seconds INTEGER NOT NULL, PRIMARY KEY(roundID,wordID))"},
    {"vocabularyWord", "CREATE INDEX vocabularyWord ON vocabularyAttempt(wordID)"},
    {"vocabularyStage", "CREATE UNIQUE INDEX vocabularyStage ON vocabularyAttempt(wordID, stage) WHERE stage IS NOT NULL"},
    {"boardRoom", "CREATE TABLE boardRoom (id TEXT PRIMARY KEY, kind TEXT NOT NULL UNIQUE, data BLOB NOT NULL)"},
    {"boardRoomChange", "CREATE TABLE boardRoomChange (room TEXT NOT NULL, seq INTEGER NOT NULL, data BLOB NOT NULL, "
                        "PRIMARY KEY(room, seq))"},
    {"freeVideoPlayback", "CREATE TABLE freeVideoPlayback (\n"
                          "    day TEXT NOT NULL, session TEXT NOT NULL, milliseconds INTEGER NOT NULL,\n"
                          "    PRIMARY KEY(day, session)\n"
                          ") WITHOUT ROWID"},
    {"recordSeal", "CREATE TABLE recordSeal (store TEXT NOT NULL, id TEXT NOT NULL, signature BLOB NOT NULL, "
                   "PRIMARY KEY(store,id))"},
    {"walletRecoveryCopy",
     "CREATE TABLE walletRecoveryCopy (id TEXT PRIMARY KEY, data BLOB NOT NULL, signature BLOB NOT NULL)"},
    {"signReward", "CREATE TRIGGER signReward BEFORE INSERT ON rewardEvent WHEN NEW.signature IS NULL BEGIN\n"
                   "    SELECT RAISE(ABORT, 'a ledger row needs its signature');\n"
                   "END"},
};

/// Asks the sqlite3 tool for the schema's own texts, without SQLite's internal objects and
/// the migrator's bookkeeping table.
ToolRun readSchemaWithTool(const QString &path)
{
    // SQLite keeps NULL as the text of the indexes it makes by itself for PRIMARY KEY and UNIQUE,
    // so the first condition leaves those out. What remains is what the migrations wrote, apart
    // from the excluded bookkeeping table.
    return runTool(QStringLiteral("sqlite3"),
                   {QStringLiteral("-json"), path,
                    QStringLiteral("SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                   "AND name <> 'kivora_migrations'")});
}

/// The texts of the tool's answer by name.
QMap<QString, QString> schemaByName(const QByteArray &json)
{
    // Output that is not a JSON array gives an empty map, so a useless answer from the tool
    // appears as missing entries in the comparison.
    QMap<QString, QString> schema;
    for (const QJsonValue &object : QJsonDocument::fromJson(json).array())
        schema.insert(object[QStringLiteral("name")].toString(), object[QStringLiteral("sql")].toString());
    return schema;
}

// A ledger event with fixed id, stars, time and day. The day text must belong to the same date as
// noonOfMarch(10).
WalletEvent sampleAward()
{
    return ledgerEvent(QStringLiteral("typing_round:7D6C9E0A-1B2C-4D3E-8F40-516273849500"), WalletEvent::Kind::typing,
                       3, noonOfMarch(10), QStringLiteral("2024-03-10"));
}

} // namespace

// Needs the sqlite3 and openssl command-line tools; where one cannot be run, the tests that use it
// fail.
class TrainingSchemaTest : public QObject {
    Q_OBJECT

private slots:
    void newDatabaseAppliesTheSeventeenMigrationsInOrder()
    {
        TrainingFile file;
        const auto store = file.open();
        // Equal lists mean the same names in the same order with none left over, so a migration
        // that is missing, added or moved fails here.
        QCOMPARE(TrainingMigrations::migrator().appliedMigrations(store->queue()), migrationNames);
    }

    void schemaReadByTheCommandLineToolIsTheMigrationTexts()
    {
        TrainingFile file;
        // Resetting the pointer closes the store, so the tool reads a finished file that nothing
        // else holds open.
        file.open().reset();
        const ToolRun run = readSchemaWithTool(file.path());
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        const QMap<QString, QString> schema = schemaByName(run.output);
        // Comparing entry by entry reports the one text that differs. A name absent from the file
        // yields an empty string and so fails as well.
        for (auto it = finalSchema.begin(); it != finalSchema.end(); ++it)
            QCOMPARE(schema.value(it.key()), it.value());
        // The loop looks only at expected names; this comparison also catches an object that
        // nobody listed. Both key lists come sorted from their maps, so the order in sqlite_master
        // does not matter.
        QCOMPARE(schema.keys(), finalSchema.keys());
        // The rooms now live in boardRoom, and the table they came from must not stay behind.
        QVERIFY(!schema.contains(QStringLiteral("junqiRoom")));
    }

    void insertFromTheCommandLineToolFailsWithoutASignature()
    {
        TrainingFile file;
        file.open().reset();
        // The insert names no signature, so the column is NULL and the signReward trigger aborts
        // it. The trigger is part of the database file and therefore binds every program that
        // writes to it, not just the store.
        const ToolRun run = runTool(QStringLiteral("sqlite3"),
                                    {file.path(), QStringLiteral("INSERT INTO rewardEvent (id,day,data) "
                                                                 "VALUES ('forged','2024-03-10',x'7B7D');")});
        QVERIFY(run.exitCode != 0);
        // The text comes from the trigger's RAISE, which shows that the insert failed for this
        // reason and not because of, say, a misspelled column.
        QVERIFY2(run.errors.contains("a ledger row needs its signature"), run.errors.constData());
        // ABORT undoes the whole statement, so the table must still be empty.
        const ToolRun count = runTool(QStringLiteral("sqlite3"), {file.path(), "SELECT count(*) FROM rewardEvent"});
        QCOMPARE(count.output.trimmed(), QByteArray("0"));
    }

    void storedSignatureIsTheHmacOpensslComputes()
    {
        TrainingFile file;
        const auto store = file.open();
        // Appends the event and reads it back within one write. The join finds a row only if
        // append also made the recovery copy, and the result is dereferenced unchecked, so the
        // test depends on that copy being there.
        const auto [data, signature, copy] = store->queue().write([](Database &database) {
            WalletLedger::append(sampleAward(), database);
            const Row row = *database.fetchOne(
                "SELECT e.data, e.signature, c.signature FROM rewardEvent e JOIN walletRecoveryCopy c USING (id)");
            return std::tuple(row.blob(0), row.blob(1), row.blob(2));
        });
        // The signed bytes go to openssl through a file, exactly as they are stored. Closing the
        // file flushes them, while the file itself stays on disk until the object is destroyed.
        QTemporaryFile dataFile;
        QVERIFY(dataFile.open());
        dataFile.write(data);
        dataFile.close();
        // The key is handed over as hex because its raw bytes could not be passed reliably as a
        // command-line argument.
        const ToolRun run = runTool(QStringLiteral("openssl"),
                                    {"dgst", "-sha256", "-mac", "HMAC", "-macopt",
                                     "hexkey:" + QString::fromLatin1(ledgerKey().toHex()), dataFile.fileName()});
        QCOMPARE(run.exitCode, 0);
        // openssl prints a label with the file name before the digest, so the part after the last
        // space is the hex text.
        const QByteArray hex = run.output.trimmed().split(' ').last();
        // SHA-256 gives 32 bytes, which toHex turns into the 64 digits compared next.
        QCOMPARE(signature.size(), 32);
        QCOMPARE(signature.toHex(), hex);
        // The recovery copy carries the ledger row's own signature, so the same key verifies
        // either of them.
        QCOMPARE(copy, signature);
    }
};

KIVORA_REGISTER_TEST(TrainingSchemaTest)
#include "TrainingSchemaTest.moc"
