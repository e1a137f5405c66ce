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
/// trigger under that name) holds a ledger that can no longer vouch for its rows.
namespace kivora::WalletSchema {

inline constexpr QLatin1String signaturesMigration{"wallet-signatures"};
inline constexpr QLatin1String recoveryCopyMigration{"wallet-recovery-copy"};
inline constexpr QLatin1String ledgerSealMigration{"wallet-ledger-seal"};
inline constexpr QLatin1String rulesSealMigration{"wallet-rules-seal"};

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

/// The signing schema as the database holds it now.
struct SigningState {
    bool signaturesRecorded = false;
    bool recoveryCopyRecorded = false;
    bool sealRecorded = false;
    bool hasSignatureColumn = false;
    /// The text SQLite keeps for the trigger signReward, when it exists.
    std::optional<QString> triggerText;

    /// The trigger text the recorded migrations left, if any.
    std::optional<QString> expectedTrigger() const;
    /// Whether column and trigger are what the recorded migrations made them.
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

/// Puts back a missing signature column and the trigger the recorded migrations made (the
/// repairs, which then check every row); true when anything had to be put back.
bool restore(Database &database);

} // namespace kivora::WalletSchema
