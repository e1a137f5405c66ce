#include "KivoraCore/Training/TrainingMigrations.h"

#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/LegacyJunqiRoom.h"
#include "KivoraCore/Training/ReadingSeals.h"
#include "KivoraCore/Vocabulary/VocabularyStore.h"
#include "KivoraCore/Wallet/FreeVideoTally.h"
#include "KivoraCore/Wallet/RecordSeal.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/RuleSeal.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraCore/Wallet/WalletSchema.h"

namespace kivora::TrainingMigrations {

namespace {

// Each text is executed exactly as written and kept by SQLite as the schema's own text.

const QString trainingV1 = QStringLiteral(
    "CREATE TABLE tutorial (id INTEGER PRIMARY KEY);\n"
    "CREATE TABLE rounds (id TEXT PRIMARY KEY, level INTEGER NOT NULL, correct INTEGER NOT NULL,\n"
    "    attempts INTEGER NOT NULL, eligible BOOLEAN NOT NULL, passed BOOLEAN NOT NULL,\n"
    "    completedAt DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE TABLE levels (level INTEGER PRIMARY KEY, streak INTEGER NOT NULL, cleared BOOLEAN NOT NULL);");

const QString readingV1 = QStringLiteral(
    "CREATE TABLE readingAccess (id INTEGER PRIMARY KEY);\n"
    "CREATE TABLE readingSessions (id TEXT PRIMARY KEY, modified DOUBLE NOT NULL, data BLOB NOT NULL);");

const QString typingRewards = QStringLiteral(
    "CREATE TABLE typingAwards (id TEXT PRIMARY KEY, date DATETIME NOT NULL, stars INTEGER NOT NULL, passage TEXT);\n"
    "CREATE INDEX typingAwardDate ON typingAwards(date);\n"
    "CREATE TABLE recommendation (day TEXT PRIMARY KEY, work TEXT NOT NULL);");

// Saves of a reading session are ordered by the session's own counter, not by the wall clock.
const QString readingSessionRevision =
    QStringLiteral("ALTER TABLE readingSessions ADD COLUMN revision INTEGER NOT NULL DEFAULT 0");

const QString knowledgeLessons = QStringLiteral(
    "CREATE TABLE knowledgePass (lessonID TEXT PRIMARY KEY, date DATETIME NOT NULL, stars INTEGER NOT NULL)");

const QString walletSignatures = QStringLiteral("ALTER TABLE rewardEvent ADD COLUMN signature BLOB;\n"
                                                "UPDATE rewardEvent SET signature=walletSignature(data);\n")
    + WalletSchema::signingTrigger + QLatin1Char(';');

const QString knowledgeReadDuration = QStringLiteral("ALTER TABLE knowledgePass ADD COLUMN seconds INTEGER");

const QString walletReconciliation =
    QStringLiteral("CREATE TABLE walletQuarantine (id TEXT, original BLOB, signature BLOB, found DATETIME NOT NULL)");

const QString junqi = QStringLiteral(
    "CREATE TABLE junqiRoom (slot INTEGER PRIMARY KEY CHECK(slot=1), data BLOB NOT NULL);\n"
    "CREATE TABLE junqiRequest (room TEXT NOT NULL, actor TEXT NOT NULL, id TEXT NOT NULL, "
    "PRIMARY KEY(room,actor,id));\n"
    "CREATE TABLE junqiWithdrawal (id TEXT PRIMARY KEY, data BLOB NOT NULL);\n"
    "CREATE TABLE junqiArchive (id TEXT PRIMARY KEY, label TEXT NOT NULL, board TEXT NOT NULL);");

const QString boardGameArchives = QStringLiteral("ALTER TABLE junqiArchive ADD COLUMN kind TEXT NOT NULL DEFAULT 'junqi'");

const QString vocabularyV1 = QStringLiteral(
    "CREATE TABLE vocabularyRound (\n"
    "    id TEXT PRIMARY KEY, sequence INTEGER NOT NULL, grade INTEGER NOT NULL,\n"
    "    cards TEXT NOT NULL, questions TEXT NOT NULL, cardsSeen INTEGER NOT NULL, hints TEXT NOT NULL);\n"
    "CREATE INDEX vocabularyRoundGrade ON vocabularyRound(grade, sequence);\n"
    "CREATE TABLE vocabularyAttempt (\n"
    "    roundID TEXT NOT NULL REFERENCES vocabularyRound(id), wordID TEXT NOT NULL, date DATETIME NOT NULL,\n"
    "    day TEXT NOT NULL, response TEXT NOT NULL, correct BOOLEAN NOT NULL, stage INTEGER,\n"
    "    counted BOOLEAN NOT NULL, stars INTEGER NOT NULL, seconds INTEGER NOT NULL, PRIMARY KEY(roundID,wordID));\n"
    "CREATE INDEX vocabularyWord ON vocabularyAttempt(wordID);\n"
    "CREATE UNIQUE INDEX vocabularyStage ON vocabularyAttempt(wordID, stage) WHERE stage IS NOT NULL;");

const QString freeVideoTime = QStringLiteral(
    "CREATE TABLE freeVideoPlayback (\n"
    "    day TEXT NOT NULL, session TEXT NOT NULL, milliseconds INTEGER NOT NULL,\n"
    "    PRIMARY KEY(day, session)\n"
    ") WITHOUT ROWID");

const QString walletRecoveryCopy = QStringLiteral(
    "CREATE TABLE walletRecoveryCopy (id TEXT PRIMARY KEY, data BLOB NOT NULL, signature BLOB NOT NULL);\n"
    "INSERT INTO walletRecoveryCopy SELECT id,data,signature FROM rewardEvent\n"
    "    WHERE length(signature)>0 AND signature=walletSignature(data);\n"
    "DROP TRIGGER signReward;\n")
    + WalletSchema::copyingSigningTrigger + QLatin1Char(';');

/// The outbox keyed by its ids alone (WITHOUT ROWID): each award then writes one page of it
/// instead of a table's page and its key index's. The same rows are kept; a row without an
/// id (which no lookup of the outbox can find) is not. The recovery copies keep their rowid
/// table: their rows are large, and kept in id order they would split a page on many awards.
const QString walletKeyedOutbox = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS rewardOutbox (id TEXT PRIMARY KEY);\n"
    "CREATE TABLE walletMovedOutbox AS SELECT id FROM rewardOutbox;\n"
    "DROP TABLE rewardOutbox;\n"
    "CREATE TABLE rewardOutbox (id TEXT PRIMARY KEY) WITHOUT ROWID;\n"
    "INSERT INTO rewardOutbox SELECT id FROM walletMovedOutbox WHERE id IS NOT NULL;\n"
    "DROP TABLE walletMovedOutbox;");

/// A signing migration that signs every row there is: on a ledger the keyring records as
/// signed (the migration's record was lost) it only puts `trigger` back and breaks the seal.
DatabaseMigrator::Migration signingMigration(const QString &script, QLatin1String trigger)
{
    return [script, trigger](Database &database) {
        if (WalletSchema::ledgerRecorded(database)) {
            if (!database.fetchScalar<bool>(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='walletRecoveryCopy'"))
                && trigger == WalletSchema::copyingSigningTrigger)
                database.execute(QStringLiteral("CREATE TABLE walletRecoveryCopy (id TEXT PRIMARY KEY, data BLOB NOT NULL, "
                                                "signature BLOB NOT NULL)"));
            WalletSchema::restoreLostSigning(database, trigger);
            return;
        }
        database.executeScript(script);
    };
}

/// The seals of the records outside the ledger that pay or open reading. What is stored so
/// far is sealed as found only while the keyring does not record the ledger; on a ledger it
/// records, what cannot be proven otherwise stays unsealed (see ReadingSeals and
/// VocabularyStore::sealAsFound; a saved Sudoku or logic round is then set aside when next
/// opened).
void sealRecords(Database &database)
{
    RecordSeal::createTable(database);
    if (RecordSeal::sealsAsFound(database)) {
        for (const Row &row : database.fetchAll(QStringLiteral(
                 "SELECT key, data FROM rewardState WHERE key='sudoku' OR (key LIKE 'logic.%' AND key NOT LIKE '%.active')")))
            RecordSeal::seal(RecordSeal::Store::rewardState, row.text(0), storedBytes(row.value(1)).value_or(QByteArray()),
                             database);
    }
    ReadingSeals::sealAsFound(database);
    VocabularyStore::sealAsFound(database);
}

} // namespace

DatabaseMigrator migrator()
{
    DatabaseMigrator migrator;
    migrator.registerMigration(QStringLiteral("training-v1"), trainingV1);
    migrator.registerMigration(QStringLiteral("reading-v1"), readingV1);
    migrator.registerMigration(QStringLiteral("typing-rewards"), typingRewards);
    migrator.registerMigration(QStringLiteral("knowledge-lessons"), knowledgeLessons);
    migrator.registerMigration(QStringLiteral("reward-wallet"), DatabaseMigrator::Migration(WalletLedger::migrate));
    migrator.registerMigration(WalletSchema::signaturesMigration,
                               signingMigration(walletSignatures, WalletSchema::signingTrigger));
    migrator.registerMigration(QStringLiteral("knowledge-read-duration"), knowledgeReadDuration);
    migrator.registerMigration(QStringLiteral("wallet-reconciliation"), walletReconciliation);
    migrator.registerMigration(QStringLiteral("junqi"), junqi);
    migrator.registerMigration(QStringLiteral("board-game-archives"), boardGameArchives);
    migrator.registerMigration(QStringLiteral("vocabulary-v1"), vocabularyV1);
    migrator.registerMigration(QStringLiteral("independent-board-tables"),
                               DatabaseMigrator::Migration(migrateLegacyJunqiRoom));
    migrator.registerMigration(QStringLiteral("free-video-time"), freeVideoTime);
    migrator.registerMigration(WalletSchema::recoveryCopyMigration,
                               signingMigration(walletRecoveryCopy, WalletSchema::copyingSigningTrigger));
    migrator.registerMigration(WalletSchema::ledgerSealMigration, DatabaseMigrator::Migration(LedgerSeal::migrate));
    migrator.registerMigration(WalletSchema::rulesSealMigration, DatabaseMigrator::Migration(RuleSeal::migrate));
    migrator.registerMigration(QStringLiteral("reading-session-revision"), readingSessionRevision);
    migrator.registerMigration(RecordSeal::migrationName, DatabaseMigrator::Migration(sealRecords));
    migrator.registerMigration(QStringLiteral("wallet-keyed-outbox"), walletKeyedOutbox);
    migrator.registerMigration(FreeVideoTally::migrationName, DatabaseMigrator::Migration(FreeVideoTally::migrate));
    migrator.registerMigration(QStringLiteral("board-room-seals"), DatabaseMigrator::Migration(BoardRoomStore::sealAsFound));
    migrator.registerMigration(QStringLiteral("board-room-changes"),
                               DatabaseMigrator::Migration(BoardRoomStore::createChangeTable));
    migrator.registerMigration(WalletSchema::signedInsertsMigration,
                               DatabaseMigrator::Migration(WalletSchema::migrateToSignedInserts));
    migrator.registerMigration(WalletSchema::ledgerFiguresMigration,
                               DatabaseMigrator::Migration(WalletSchema::createRunningFigures));
    return migrator;
}

} // namespace kivora::TrainingMigrations
