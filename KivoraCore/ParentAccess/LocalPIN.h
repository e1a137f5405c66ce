#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/ParentAccess/PINAttempts.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// The parent PIN record of this computer: one JSON document in the keychain item
/// "com.veltrin.kivora.admin-pin" / "local".
///
/// A plain value: each flow loads it, changes it and saves it whole. Every save holds one
/// lock for the whole process, and a copy loaded before a remote reset was saved never
/// overwrites that reset (its change is dropped and it adopts the stored record; a change
/// the parent asked for then fails). Operations that save change this copy only once the
/// save succeeded, so a failed save leaves the copy as it was stored. Every failure is a `PairingFailure`
/// except decoding failures of the stored document, which pass through as they are.
/// Checks cost one PBKDF2 derivation each: the GUI thread uses the `…Async` forms.
struct LocalPIN {
    static constexpr const char *keychainService = "com.veltrin.kivora.admin-pin";
    static constexpr const char *keychainAccount = "local";

    /// The parent PIN; with `familyScope`, the PIN shared by the family.
    std::optional<PINVerifier> verifier;
    /// The family PIN binding this record mirrors; absent while the PIN is purely local.
    std::optional<QString> familyScope;
    /// The biometric domain state captured when the parent bound Touch ID.
    std::optional<QByteArray> biometricState;
    std::optional<QString> recoveryQuestion;
    /// Verifier of the normalised recovery answer.
    std::optional<PINVerifier> recoveryAnswer;
    /// A PIN set on this computer while family-scoped; it replaces `verifier` in checks.
    std::optional<PINVerifier> localRecovery;
    /// The last remote reset applied.
    std::optional<QUuid> lastResetCommand;
    /// Failures of PIN checks and recovery answers together.
    PINAttempts attempts;

    static inline const QString damagedText = QStringLiteral("钥匙串中的 PIN 数据无效。");
    /// A parent's change refused because a reset from the family's phone was saved after
    /// this copy was loaded.
    static inline const QString changedMeanwhileText = QStringLiteral("家庭 PIN 已更新，请使用最新 PIN 重试。");

    /// The stored record, or the empty record when there is none. A stored record that does
    /// not decode throws its decoding error, one without a well-formed verifier throws
    /// `damagedText`, a keychain that cannot be read throws its status.
    static LocalPIN load();
    /// `load`, but nothing for a stored record that is damaged (does not decode, or holds no
    /// well-formed verifier), so that a verified administrator can replace it. Throws only
    /// when the keychain cannot be read.
    static std::optional<LocalPIN> loadUnlessDamaged();
    /// Writes the whole record, adding the item when it is missing.
    void save() const;
    /// Stores a record carried over from another computer unchanged, or deletes the item
    /// when there is none.
    static void storeMigrated(const std::optional<LocalPIN> &record);

    /// Succeeds for the PIN in force (`localRecovery`, else `verifier`); counts a failure,
    /// saves and throws otherwise. Throws without counting while locked out.
    void check(const QString &pin);
    /// Runs `check` on a copy on the thread pool; gives the record as saved afterwards.
    QFuture<LocalPIN> checkAsync(const QString &pin) const;

    void checkLockout(Date now) const { attempts.checkLockout(now); }
    /// After a successful Touch ID check: forgets the failures, unless locked out.
    void clearAttempts();

    /// Replaces the PIN and its scope; the caller saves.
    void setVerifier(const std::optional<PINVerifier> &newVerifier, const std::optional<QString> &newScope);
    /// A PIN set on this computer: `localRecovery` while family-scoped, else `verifier`
    /// (dropping `localRecovery`); forgets failures, lock-out and the fingerprint binding,
    /// and saves. Throws `changedMeanwhileText`, saving nothing, when a remote reset was
    /// saved since this copy was loaded.
    void applyLocalReset(const PINVerifier &pin);

    /// Throws `changedMeanwhileText` like `applyLocalReset`.
    void setRecovery(const QString &question, const QString &answer);
    QFuture<LocalPIN> setRecoveryAsync(const QString &question, const QString &answer) const;
    /// Succeeds, changing nothing, for the right answer; counts a failure, saves and throws
    /// otherwise (also when no answer is stored).
    void checkRecoveryAnswer(const QString &answer);
    QFuture<LocalPIN> checkRecoveryAnswerAsync(const QString &answer) const;

    /// Installs the PIN of a parent's reset command; a command applied before is ignored.
    void applyRemoteReset(const PINVerifier &pin, const QUuid &commandID);
    /// Loads the stored record and applies the reset to it under the record's lock, so a
    /// PIN check on another thread cannot lose it; gives the record as saved.
    static LocalPIN applyRemoteResetToStored(const PINVerifier &pin, const QUuid &commandID);

    /// Case- and width-folded (zh_CN), then trimmed: the form of an answer that is hashed.
    static QString normalizedAnswer(const QString &answer);

    static LocalPIN fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const LocalPIN &) const = default;

private:
    /// Counts a failed try at `now`, saves, and throws the lock-out message when the try
    /// started a lock-out, else `mismatch`.
    [[noreturn]] void failTry(Date now, const QString &mismatch);
    /// Puts `pin` in force (see setLocalPIN) without saving.
    void installPIN(const PINVerifier &pin);
    /// Saves `changed` and adopts it, unless a remote reset was saved since this copy was
    /// loaded: then the stored record is adopted, `changed` dropped and false returned.
    bool commit(const LocalPIN &changed);
    /// `commit`, throwing `changedMeanwhileText` when the change was dropped.
    void commitChange(const LocalPIN &changed);
};

} // namespace kivora
