#pragma once

#include <QLatin1String>
#include <QString>

#include <optional>

namespace kivora {
class Database;
}

/// The part of a training database's schema that the ledger's signatures rest on: the
/// `signature` column of rewardEvent and the trigger signReward that fills it. Once the
/// migration that introduced them is recorded, a database without them (or with another
/// trigger under that name) holds a ledger that can no longer vouch for its rows. Since
/// "wallet-signed-inserts" the ledger's own appends bring their signature (the same bytes
/// walletSignature gives), and the trigger only keeps out a row that arrives without one; a
/// learning award keeps its recovery copy in its own row, in the columns copyData and
/// copySignature, which the ledger then needs as well.
namespace kivora::WalletSchema {

inline constexpr QLatin1String signaturesMigration{"wallet-signatures"};
inline constexpr QLatin1String recoveryCopyMigration{"wallet-recovery-copy"};
inline constexpr QLatin1String ledgerSealMigration{"wallet-ledger-seal"};
inline constexpr QLatin1String rulesSealMigration{"wallet-rules-seal"};
inline constexpr QLatin1String signedInsertsMigration{"wallet-signed-inserts"};
inline constexpr QLatin1String ledgerFiguresMigration{"wallet-ledger-figures"};

// The trigger texts as SQLite keeps them: as written, without the closing semicolon.

/// The trigger as "wallet-signatures" creates it: signs each new row.
inline constexpr QLatin1String signingTrigger{
    "CREATE TRIGGER signReward AFTER INSERT ON rewardEvent BEGIN\n"
    "    UPDATE rewardEvent SET signature=walletSignature(NEW.data) WHERE id=NEW.id;\n"
    "END"};
/// The trigger as "wallet-recovery-copy" replaces it: signs each new row and keeps a copy.
inline constexpr QLatin1String copyingSigningTrigger{
    "CREATE TRIGGER signReward AFTER INSERT ON rewardEvent BEGIN\n"
    "    UPDATE rewardEvent SET signature=walletSignature(NEW.data) WHERE id=NEW.id;\n"
    "    INSERT OR REPLACE INTO walletRecoveryCopy SELECT id,data,signature FROM rewardEvent\n"
    "        WHERE id=NEW.id AND length(signature)>0;\n"
    "END"};
/// The trigger as "wallet-signed-inserts" replaces it: idle for a row that brings its
/// signature, so that an append writes its row once; a row without one is refused (the
/// trigger cannot sign: walletSignature is refused inside triggers).
inline constexpr QLatin1String guardedSigningTrigger{
    "CREATE TRIGGER signReward BEFORE INSERT ON rewardEvent WHEN NEW.signature IS NULL BEGIN\n"
    "    SELECT RAISE(ABORT, 'a ledger row needs its signature');\n"
    "END"};

/// The signing schema as the database holds it now.
struct SigningState {
    bool signaturesRecorded = false;
    bool recoveryCopyRecorded = false;
    bool sealRecorded = false;
    bool signedInsertsRecorded = false;
    bool hasSignatureColumn = false;
    bool hasCopyColumns = false;
    /// The text SQLite keeps for the trigger signReward, when it exists.
    std::optional<QString> triggerText;
    /// Whether the table of the ledger's running figures exists (SealedLedgerFigures); the
    /// signatures do not rest on it.
    bool hasFiguresTable = false;

    /// The trigger text the recorded migrations left, if any.
    std::optional<QString> expectedTrigger() const;
    /// Whether columns and trigger are what the recorded migrations made them.
    bool isIntact() const;
};

SigningState read(Database &database);

/// Throws WalletIntegrityFailure when the signing schema is not intact; gives it otherwise.
SigningState requireIntact(Database &database);

/// The connection's ledger binding (see LedgerBinding): its owner, none without a binding.
std::optional<QString> ledgerOwner(Database &database);
/// Whether the keyring records this ledger as signed.
bool ledgerRecorded(Database &database);

/// The body a signing migration runs instead of its own on a ledger the keyring records as
/// signed (the migration's record was lost): puts back the signature column when it is
/// missing and `trigger` in place of whatever trigger signReward is now, signs and copies
/// no row, and breaks the seal, so the ledger stays damaged until a repair checks each row.
void restoreLostSigning(Database &database, QLatin1String trigger);

/// The body of the migration "wallet-signed-inserts": adds the copy columns and replaces the
/// copying trigger by the guarded one once the signing schema, every row's signature and the
/// ledger's seal verify.
/// A ledger that does not verify keeps the trigger it has, so that from then on its schema
/// reads as damaged as well, until a repair puts the guarded trigger in and checks each row.
/// A guarded trigger found already (the migration's record was removed) breaks the seal.
void migrateToSignedInserts(Database &database);

/// The kind of a parent's ledger entry as the index "rewardEventParentKind" keeps it: the
/// entries whose id starts with "parent_" by the kind their data names (an adjustment or a
/// catalogue change, else NULL), in append order. Found as text, never parsed: a row whose
/// data does not decode must still be written and read, to be found damaged; a note cannot
/// hold the text, its quotes are escaped.
inline constexpr QLatin1String parentEntryKindExpression{
    "CASE WHEN instr(CAST(data AS TEXT),'\"kind\":\"adjustment\"') THEN 'adjustment' "
    "WHEN instr(CAST(data AS TEXT),'\"kind\":\"catalog\"') THEN 'catalog' END"};

/// The body of the migration "wallet-ledger-figures": the table that keeps the ledger's
/// running figures (SealedLedgerFigures), empty until the check of every row fills it, and
/// the index of parents' entries by kind, so that a parent's latest reward is found without
/// reading the older rows.
void createRunningFigures(Database &database);

/// Puts back missing columns and the trigger the recorded migrations made (the repairs,
/// which then check every row); true when anything had to be put back.
bool restore(Database &database);

} // namespace kivora::WalletSchema
