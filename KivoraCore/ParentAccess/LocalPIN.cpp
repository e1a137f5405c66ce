/*
 * Keeps the parent PIN record in the keychain and decides whether a PIN or recovery answer is
 * accepted. Checks and resets build a changed copy and hand it to commit, which compares the
 * stored reset command with this copy's, saves, and then adopts the change. A wrong PIN and a
 * wrong answer both end in failTry, so they share one failure count and one lock-out. setVerifier
 * changes the record in memory and leaves saving to its caller.
 */
#include "KivoraCore/ParentAccess/LocalPIN.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/RunOffThread.h"
#include "KivoraPlatform/Keychain/Keychain.h"

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QTextBoundaryFinder>

namespace kivora {

namespace {

QString service()
{
    return QString::fromLatin1(LocalPIN::keychainService);
}

QString account()
{
    return QString::fromLatin1(LocalPIN::keychainAccount);
}

[[noreturn]] void failKeychainAccess(int status)
{
    throw PairingFailure(QStringLiteral("无法访问管理员 PIN 钥匙串（") + QString::number(status)
                         + QStringLiteral("），请解锁设备后重试。"));
}

// Tests presence first, so a record without a verifier counts as damaged rather than being
// dereferenced.
bool holdsWellFormedVerifier(const LocalPIN &record)
{
    return record.verifier && record.verifier->isWellFormed();
}

// Full-width ASCII, the ideographic space and the half-width kana and symbols have a
// <wide> or <narrow> compatibility mapping to their ordinary forms; nothing else is touched.
QString foldWidth(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Normalising just these characters keeps the rest of the text as typed: "Ａ１" becomes
        // "A1", while "①" stays, which a compatibility pass over the whole string would turn into
        // "1".
        if (code == 0x3000 || (code >= 0xFF01 && code <= 0xFFEE))
            folded += QString(c).normalized(QString::NormalizationForm_KC);
        else
            folded += c;
    }
    // Half-width voiced kana fold to a base letter and a combining mark; compose them.
    return folded.normalized(QString::NormalizationForm_C);
}

// Characters as the user sees them: grapheme clusters.
qsizetype visibleLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at position 0 and returns -1 past the end, so each step closes one
    // cluster: "你好" stops at 1 and 2 and counts 2, and a letter with a combining mark counts 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

/// Held by every save of the record and around a remote reset's load, change and save, on
/// whatever thread they run (the wallet's database worker, the GUI thread, the thread pool).
QRecursiveMutex &recordLock()
{
    // Recursive because applyRemoteResetToStored holds it while commit locks it again on the same
    // thread; a plain mutex would deadlock there.
    static QRecursiveMutex lock;
    return lock;
}

} // namespace

LocalPIN LocalPIN::load()
{
    const KeychainItemResult item = Keychain::shared().load(service(), account());
    // No item means no PIN has been set, so the empty record is returned before the verifier test
    // that would reject it.
    if (item.status == KeychainStatus::itemNotFound)
        return {};
    if (item.status != KeychainStatus::success)
        failKeychainAccess(item.status);
    LocalPIN record = fromJson(Json::parse(item.data));
    if (!holdsWellFormedVerifier(record))
        throw PairingFailure(damagedText);
    return record;
}

std::optional<LocalPIN> LocalPIN::loadUnlessDamaged()
{
    const KeychainItemResult item = Keychain::shared().load(service(), account());
    if (item.status == KeychainStatus::itemNotFound)
        return LocalPIN();
    if (item.status != KeychainStatus::success)
        failKeychainAccess(item.status);
    try {
        LocalPIN record = fromJson(Json::parse(item.data));
        if (holdsWellFormedVerifier(record))
            return record;
    } catch (const DecodingError &) {
    }
    return std::nullopt;
}

void LocalPIN::save() const
{
    const QByteArray document = Json::serialize(toJson());
    Keychain &keychain = Keychain::shared();
    int status = keychain.update(service(), account(), document);
    // Update comes first because the item usually exists; only a missing one is added, and the
    // status checked below is then that of the add.
    if (status == KeychainStatus::itemNotFound)
        status = keychain.add(service(), account(), document);
    if (status != KeychainStatus::success)
        failKeychainAccess(status);
}

void LocalPIN::storeMigrated(const std::optional<LocalPIN> &record)
{
    if (!record) {
        const int status = Keychain::shared().remove(service(), account());
        // Deleting an item that is already absent counts as success, so repeating the call is
        // harmless.
        if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound)
            failKeychainAccess(status);
        return;
    }
    if (!holdsWellFormedVerifier(*record))
        throw PairingFailure(QStringLiteral("迁移的家长 PIN 无效。"));
    record->save();
}

void LocalPIN::check(const QString &pin)
{
    const Date now = Date::now();
    // Runs before the comparison, so even the right PIN is refused during a lock-out.
    checkLockout(now);
    const std::optional<PINVerifier> &effective = localRecovery ? localRecovery : verifier;
    if (!effective)
        throw PairingFailure(QStringLiteral("请先设置管理员 PIN。"));
    if (!effective->matches(pin))
        failTry(now, QStringLiteral("管理员 PIN 不正确。"));
    LocalPIN changed = *this;
    // A right PIN clears earlier failures, and the cleared count is saved, not just held in
    // memory.
    changed.attempts.reset();
    commit(changed);
}

QFuture<LocalPIN> LocalPIN::checkAsync(const QString &pin) const
{
    // The task works on its own copy, so this object stays as it was; the caller has to take the
    // record from the future to see the new attempts.
    return runOffThread([record = *this, pin]() mutable {
        record.check(pin);
        return record;
    });
}

void LocalPIN::clearAttempts()
{
    checkLockout(Date::now());
    LocalPIN changed = *this;
    changed.attempts.reset();
    commit(changed);
}

void LocalPIN::setVerifier(const std::optional<PINVerifier> &newVerifier, const std::optional<QString> &newScope)
{
    // Leaving a family scope or switching to another drops the recovery pair, while going from no
    // scope to a scope keeps it. This and the next comparison need the old fields, so the
    // assignments come last.
    if (familyScope && familyScope != newScope) {
        recoveryQuestion.reset();
        recoveryAnswer.reset();
    }
    // A recovery answer only ever stands beside a PIN.
    if (!newVerifier) {
        recoveryQuestion.reset();
        recoveryAnswer.reset();
    }
    if (newVerifier != verifier || newScope != familyScope) {
        attempts.reset();
        localRecovery.reset();
        biometricState.reset();
    }
    verifier = newVerifier;
    familyScope = newScope;
}

void LocalPIN::installPIN(const PINVerifier &pin)
{
    // Under a family scope the shared verifier stays untouched and the new PIN overrides it
    // through localRecovery.
    if (familyScope) {
        localRecovery = pin;
    } else {
        verifier = pin;
        localRecovery.reset();
    }
    attempts.reset();
    biometricState.reset();
}

void LocalPIN::applyLocalReset(const PINVerifier &pin)
{
    LocalPIN changed = *this;
    changed.installPIN(pin);
    commitChange(changed);
}

void LocalPIN::setRecovery(const QString &question, const QString &answer)
{
    const QString trimmedQuestion = question.trimmed();
    const QString normalized = normalizedAnswer(answer);
    const qsizetype questionLength = visibleLength(trimmedQuestion);
    const qsizetype answerLength = visibleLength(normalized);
    // Lengths are measured after trimming and normalising, so " Ａ " counts as the single character
    // "a" and is refused.
    if (!verifier || questionLength < 2 || questionLength > 100 || answerLength < 2 || answerLength > 128)
        throw PairingFailure(QStringLiteral("请填写安全问题和至少两个字的答案。"));
    LocalPIN changed = *this;
    changed.recoveryAnswer = PINVerifier::make(normalized);
    changed.recoveryQuestion = trimmedQuestion;
    commitChange(changed);
}

QFuture<LocalPIN> LocalPIN::setRecoveryAsync(const QString &question, const QString &answer) const
{
    return runOffThread([record = *this, question, answer]() mutable {
        record.setRecovery(question, answer);
        return record;
    });
}

void LocalPIN::checkRecoveryAnswer(const QString &answer)
{
    const Date now = Date::now();
    checkLockout(now);
    // With no stored answer the test fails and the try is counted like a wrong one.
    if (recoveryAnswer && recoveryAnswer->digestMatches(normalizedAnswer(answer)))
        return;
    failTry(now, QStringLiteral("安全问题答案不正确。"));
}

QFuture<LocalPIN> LocalPIN::checkRecoveryAnswerAsync(const QString &answer) const
{
    return runOffThread([record = *this, answer]() mutable {
        record.checkRecoveryAnswer(answer);
        return record;
    });
}

void LocalPIN::applyRemoteReset(const PINVerifier &pin, const QUuid &commandID)
{
    // A repeated command returns before any validation or save, so delivering it twice does not
    // clear the failures again.
    if (lastResetCommand == commandID)
        return;
    if (!pin.isWellFormed() || !verifier)
        throw PairingFailure(QStringLiteral("设备 PIN 尚未准备好。"));
    LocalPIN changed = *this;
    changed.installPIN(pin);
    changed.lastResetCommand = commandID;
    commit(changed);
}

LocalPIN LocalPIN::applyRemoteResetToStored(const PINVerifier &pin, const QUuid &commandID)
{
    // Holding the lock from load to save keeps another thread's commit from slipping in between.
    const QMutexLocker locker(&recordLock());
    LocalPIN record = load();
    record.applyRemoteReset(pin, commandID);
    return record;
}

QString LocalPIN::normalizedAnswer(const QString &answer)
{
    return foldWidth(answer.toCaseFolded()).trimmed();
}

void LocalPIN::failTry(Date now, const QString &mismatch)
{
    LocalPIN changed = *this;
    changed.attempts.recordFailure(now);
    // The failure is saved before anything is thrown, so reloading the record does not undo the
    // count.
    commit(changed);
    checkLockout(now);
    throw PairingFailure(mismatch);
}

bool LocalPIN::commit(const LocalPIN &changed)
{
    const QMutexLocker locker(&recordLock());
    // A damaged stored record is replaced: only an administrator's reset reaches it.
    std::optional<LocalPIN> stored = loadUnlessDamaged();
    // Compares with this copy's command, not the changed one's, since a remote reset puts its own
    // new id there. If this copy was loaded under command X and Y has since been stored, the
    // stored record wins.
    if (stored && stored->lastResetCommand != lastResetCommand) {
        *this = std::move(*stored);
        return false;
    }
    // A throw here skips the assignment below, leaving this copy unchanged.
    changed.save();
    *this = changed;
    return true;
}

void LocalPIN::commitChange(const LocalPIN &changed)
{
    // The parent asked for this change: one dropped for a reset is a failure to tell.
    if (!commit(changed))
        throw PairingFailure(changedMeanwhileText);
}

LocalPIN LocalPIN::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    LocalPIN record;
    record.verifier = json.optional<PINVerifier>("verifier");
    record.familyScope = json.optional<QString>("familyScope");
    record.biometricState = json.optional<QByteArray>("biometricState");
    record.recoveryQuestion = json.optional<QString>("recoveryQuestion");
    record.recoveryAnswer = json.optional<PINVerifier>("recoveryAnswer");
    record.localRecovery = json.optional<PINVerifier>("localRecovery");
    record.lastResetCommand = json.optional<QUuid>("lastResetCommand");
    // Unlike the other fields, attempts must be present for the document to decode; toJson always
    // writes it.
    record.attempts = json.required<PINAttempts>("attempts");
    return record;
}

QJsonValue LocalPIN::toJson() const
{
    return Json::ObjectWriter()
        .setOptional("verifier", verifier)
        .setOptional("familyScope", familyScope)
        .setOptional("biometricState", biometricState)
        .setOptional("recoveryQuestion", recoveryQuestion)
        .setOptional("recoveryAnswer", recoveryAnswer)
        .setOptional("localRecovery", localRecovery)
        .setOptional("lastResetCommand", lastResetCommand)
        .set("attempts", attempts)
        .object();
}

} // namespace kivora
