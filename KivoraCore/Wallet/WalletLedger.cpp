#include "KivoraCore/Wallet/WalletLedger.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Database/RowView.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Wallet/AwardDay.h"
#include "KivoraCore/Wallet/LedgerCheckpoint.h"
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/LedgerSigner.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/RuleSeal.h"
#include "KivoraCore/Wallet/SealedLedgerFigures.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Wallet/VerifiedLedgerDay.h"
#include "KivoraCore/Wallet/WalletChanges.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletLedgerRows.h"
#include "KivoraCore/Wallet/WalletSchema.h"
#include "KivoraPlatform/Crypto/HmacSha256Signer.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace kivora::WalletLedger {

using namespace Rows;

namespace {

using Kind = WalletEvent::Kind;

const QString rewardWalletScript = QStringLiteral(
    "CREATE TABLE rewardEvent (id TEXT PRIMARY KEY, day TEXT NOT NULL, data BLOB NOT NULL);\n"
    "CREATE INDEX rewardEventDay ON rewardEvent(day);\n"
    "CREATE TABLE rewardState (key TEXT PRIMARY KEY, data BLOB NOT NULL);\n"
    "CREATE TABLE giftOrder (id TEXT PRIMARY KEY, data BLOB NOT NULL);\n"
    "CREATE TABLE rewardOutbox (id TEXT PRIMARY KEY);");

/// The stored values the rules in force are made of, in one row.
const QString storedRulesQuery = QStringLiteral(
    "SELECT (SELECT data FROM rewardState WHERE key='policy'), (SELECT data FROM rewardState WHERE key='catalog'),\n"
    "       (SELECT data FROM rewardState WHERE key='learningEdit')");

/// The rules in force decoded from "policy", "catalog" and "learningEdit".
AppliedRewards decodedRules(Database &database);

/// Where an appended row keeps its recovery copy. A learning award, which every award settle
/// writes, keeps it in its own row (copyData, copySignature): settling one then writes no
/// other table for it. Every other row keeps it in walletRecoveryCopy.
enum class RecoveryCopy { inTable, inRow };

/// append() on a wallet found undamaged in this transaction, with its signing `schema`;
/// false when the id was in the ledger already.
bool appendToIntactWallet(const WalletEvent &event, const WalletSchema::SigningState &schema, RecoveryCopy copy,
                          Database &database);
/// What a learning award on `date`'s family day is settled on, read and verified: the wallet
/// was found undamaged and the rules' seal intact in this transaction.
AwardDay::Verified verifiedAwardDay(Date date, Database &database);
/// events() on a wallet found undamaged in this transaction, with its signing schema.
QList<WalletEvent> readableLedgerEvents(Database &database, const std::optional<QString> &day,
                                        const WalletSchema::SigningState &schema);

/// The kinds whose tickets count against the daily learning cap.
constexpr Kind learningKinds[] = {Kind::typing,     Kind::reading,         Kind::lesson,
                                  Kind::vocabulary, Kind::historicalPaper, Kind::historicalCorrection};

/// The kinds an award is counted with against its category cap, and that cap.
struct AwardCategory {
    QList<Kind> kinds;
    qint64 cap = 0;
};

std::optional<AwardCategory> categoryOf(Kind kind, const RewardRules &rules)
{
    switch (kind) {
    case Kind::typing:
    case Kind::reading:
        return AwardCategory{{Kind::typing, Kind::reading}, rules.typingCap};
    case Kind::lesson:
        return AwardCategory{{Kind::lesson}, rules.vocabularyCap};
    case Kind::vocabulary:
        return AwardCategory{{Kind::vocabulary}, rules.vocabularyCap};
    default:
        return std::nullopt;
    }
}

QString awardNote(const QString &id, Kind kind)
{
    if (id.startsWith(WalletEventID::quizPrefix))
        return QStringLiteral("想一想");
    if (id.startsWith(WalletEventID::contentDonePrefix))
        return QStringLiteral("读完整篇");
    switch (kind) {
    case Kind::typing:
        return QStringLiteral("指法训练");
    case Kind::reading:
        return QStringLiteral("阅读打字");
    case Kind::lesson:
        return QStringLiteral("知识小课");
    default:
        return QStringLiteral("背单词 · 累计 5 次有效答对");
    }
}

void convertEarlierAwards(Database &database)
{
    const auto typingAwards = database.fetchAll(QStringLiteral("SELECT * FROM typingAwards ORDER BY date,id"));
    for (const Row &row : typingAwards) {
        const QString oldID = row.text("id");
        const bool readingSection = oldID.contains(u':');
        grantLearningReward((readingSection ? WalletEventID::typingSegmentPrefix : WalletEventID::typingRoundPrefix)
                                + oldID,
                            readingSection ? Kind::reading : Kind::typing, row.integer("stars"), row.date("date"),
                            std::nullopt, database);
    }
    const auto lessonPasses = database.fetchAll(QStringLiteral("SELECT * FROM knowledgePass ORDER BY date,lessonID"));
    for (const Row &row : lessonPasses) {
        grantLearningReward(WalletEventID::lessonPass(row.text("lessonID")), Kind::lesson, row.integer("stars"),
                            row.date("date"), std::nullopt, database);
    }
}

/// The ledger's schema, when the wallet is not marked damaged and its signing is intact;
/// throws WalletIntegrityFailure otherwise.
WalletSchema::SigningState requireReadableLedger(Database &database)
{
    if (RewardState::isLocalWalletDamaged(database))
        throw WalletIntegrityFailure();
    return WalletSchema::requireIntact(database);
}

/// The SQL expression that tells whether a row's signature verifies. Before the signatures
/// exist (while "reward-wallet" converts earlier awards) every row counts as verified.
QString rowVerification(const WalletSchema::SigningState &schema)
{
    return schema.hasSignatureColumn ? QStringLiteral("signature IS walletSignature(data)") : QStringLiteral("1");
}

/// Folds the keyed code of a row's id, read in `column`, into `digest`.
void foldIdCode(LedgerSeal::Digest &digest, const RowView &row, int column)
{
    if (row.type(column) == SqlValue::Type::Blob)
        digest.fold(row.bytes(column), 1);
    else
        digest.fold(row.row().get<std::optional<QByteArray>>("idCode").value_or(QByteArray()), 1);
}

/// Checks every row of `day` (or of the whole ledger) in append order and hands each event
/// to `take`; with `checkSeal`, the seal must vouch for the rows read as well. With
/// `checkpoint` (the whole ledger with its seal), only the rows after the checkpoint's start
/// are read, and a new checkpoint is stored after the last one. Throws
/// WalletIntegrityFailure at the first row that is not intact.
void scanIntactRows(Database &database, const std::optional<QString> &day, bool checkSeal,
                    const QString &verification, const std::function<void(WalletEvent &&event)> &take,
                    LedgerCheckpoint::Scan *checkpoint = nullptr)
{
    const std::optional<qint64> after = checkpoint ? checkpoint->start() : std::nullopt;
    const QString sql = QStringLiteral("SELECT id, day, data, ") + verification + QStringLiteral(" AS verified")
        + (checkSeal ? QStringLiteral(", ") + LedgerSeal::idCodeColumn + QStringLiteral(" AS idCode") : QString())
        + (checkpoint ? QStringLiteral(", rowid") : QString()) + QStringLiteral(" FROM rewardEvent ")
        + (day ? QStringLiteral("WHERE day=? ") : after ? QStringLiteral("WHERE rowid>? ") : QString())
        + QStringLiteral("ORDER BY rowid");
    const StatementArguments arguments = day ? StatementArguments{*day} : after ? StatementArguments{*after}
                                                                              : StatementArguments{};
    constexpr int idCodeColumn = 4;
    const int rowidColumn = checkSeal ? idCodeColumn + 1 : idCodeColumn;
    LedgerSeal::Digest digest = checkpoint ? checkpoint->digest() : LedgerSeal::Digest();
    // Read in place: opening a wallet checks every row this way.
    database.forEach(sql, arguments, [&](const RowView &row) {
        std::optional<WalletEvent> event = intactEvent(row);
        if (!event)
            throw WalletIntegrityFailure();
        if (checkSeal)
            foldIdCode(digest, row, idCodeColumn);
        if (checkpoint)
            checkpoint->add(row.cell(rowidColumn).integer);
        take(std::move(*event));
    });
    if (checkSeal && !LedgerSeal::vouchesFor(digest, database))
        throw WalletIntegrityFailure();
    if (checkpoint)
        checkpoint->store(digest, database);
    if (!day && !after && checkSeal)
        VerifiedLedgerDay::trustWholeLedger(database);
}

/// The check a day's read needs when nothing read before holds: every row, and the seal
/// where it applies.
void checkEveryRow(Database &database, const WalletSchema::SigningState &schema)
{
    // A seal that does not count the rows fails the scan at its end: it fails here at once.
    if (schema.sealRecorded && !LedgerSeal::countsRows(database))
        throw WalletIntegrityFailure();
    scanIntactRows(database, std::nullopt, schema.sealRecorded, rowVerification(schema), [](WalletEvent &&) {});
    if (!schema.sealRecorded)
        VerifiedLedgerDay::trustWholeLedger(database);
}

/// The check of the whole ledger without its events: the rules' seal, the signing, every
/// row after the last checkpoint and the ledger's seal, every row when the seal does not
/// apply or no checkpoint holds.
void verifyWholeLedger(Database &database)
{
    const WalletSchema::SigningState schema = requireReadableLedger(database);
    RuleSeal::requireIntact(database);
    // A checkpoint carries the seal's digest: without the seal (or the signatures) every
    // row is read as it always was.
    if (!schema.sealRecorded || !schema.hasSignatureColumn) {
        scanIntactRows(database, std::nullopt, schema.sealRecorded, rowVerification(schema), [](WalletEvent &&) {});
        return;
    }
    LedgerCheckpoint::Scan checkpoint = LedgerCheckpoint::resume(database);
    if (checkpoint.start()) {
        try {
            scanIntactRows(database, std::nullopt, true, rowVerification(schema), [](WalletEvent &&) {}, &checkpoint);
            return;
        } catch (const WalletIntegrityFailure &) {
            // Rows moved from under the checkpoint to its end, or damage: every row decides.
        }
        checkpoint = LedgerCheckpoint::Scan();
    }
    scanIntactRows(database, std::nullopt, true, rowVerification(schema), [](WalletEvent &&) {}, &checkpoint);
}

} // namespace

void migrate(Database &database)
{
    if (WalletSchema::ledgerRecorded(database)) {
        restoreLostWallet(database);
        return;
    }
    database.executeScript(rewardWalletScript);
    RewardState::write(AppliedRewards{}, RewardState::Key::policy, database);
    convertEarlierAwards(database);
}

void restoreLostWallet(Database &database)
{
    QString script = rewardWalletScript;
    script.replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS "))
        .replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS "));
    database.executeScript(script);
    if (!RewardState::readData(RewardState::Key::policy, database))
        RewardState::write(AppliedRewards{}, RewardState::Key::policy, database);
    LedgerSeal::markBroken(database);
}

void append(const WalletEvent &event, Database &database)
{
    if ((event.stars != 0 || event.seconds != 0) && RewardState::isLocalWalletDamaged(database))
        throw WalletIntegrityFailure();
    appendToIntactWallet(event, WalletSchema::read(database), RecoveryCopy::inTable, database);
}

namespace {

bool appendToIntactWallet(const WalletEvent &event, const WalletSchema::SigningState &schema, RecoveryCopy copy,
                          Database &database)
{
    const QByteArray data = encoded(event);
    // Signed here, as walletSignature signs a blob (empty without a ledger key): the row is
    // written once, and the signing trigger stays idle.
    Crypto::HmacSha256Signer *signer = database.attached<LedgerSigner>().signer.get();
    const QByteArray signature = signer ? signer->sign(data) : QByteArray();
    // As the trigger did, only a signed row is copied.
    const bool copied = !signature.isEmpty();
    const bool copyInRow = copy == RecoveryCopy::inRow && schema.hasCopyColumns;
    VerifiedLedgerDay::append(database, event, [&] {
        if (copyInRow)
            database.execute(QStringLiteral("INSERT OR IGNORE INTO rewardEvent (id,day,data,signature,copyData,copySignature)\n"
                                            "    VALUES (?,?,?,?,?,?)"),
                             {event.id, event.day, data, signature, copied ? SqlValue(data) : SqlValue(),
                              copied ? SqlValue(signature) : SqlValue()});
        else if (schema.hasSignatureColumn)
            database.execute(QStringLiteral("INSERT OR IGNORE INTO rewardEvent (id,day,data,signature) VALUES (?,?,?,?)"),
                             {event.id, event.day, data, signature});
        else // while "reward-wallet" converts earlier awards, before the signatures exist
            database.execute(QStringLiteral("INSERT OR IGNORE INTO rewardEvent (id,day,data) VALUES (?,?,?)"),
                             {event.id, event.day, data});
    });
    // Counts the statement's own row only, not what a signing trigger changes.
    if (database.changes() != 1)
        return false;
    if (!copyInRow && copied && schema.recoveryCopyRecorded)
        database.execute(QStringLiteral("INSERT OR REPLACE INTO walletRecoveryCopy VALUES (?,?,?)"),
                         {event.id, data, signature});
    database.execute(QStringLiteral("INSERT INTO rewardOutbox VALUES (?)"), {event.id});
    // The running figures follow the seal: read under the seal before it moves on.
    const std::optional<SealedLedgerFigures::Counted> figures =
        schema.hasFiguresTable ? SealedLedgerFigures::readBeforeAppend(database) : std::nullopt;
    LedgerSeal::added(event.id, event.stars != 0 || event.seconds != 0, database);
    if (schema.hasFiguresTable)
        SealedLedgerFigures::appended(figures, event, database);
    database.afterCommit([path = database.path()] { WalletChanges::announce(path); });
    return true;
}

QList<WalletEvent> readableLedgerEvents(Database &database, const std::optional<QString> &day,
                                        const WalletSchema::SigningState &schema)
{
    // A day's rows read before need no second check (learning awards read their day each time).
    if (day && schema.hasSignatureColumn) {
        try {
            return VerifiedLedgerDay::read(database, *day, rowVerification(schema),
                                           [&database, &schema] { checkEveryRow(database, schema); });
        } catch (const WalletIntegrityFailure &) {
            // The rollback that follows the failure would undo a seal broken here; it is
            // broken after it, unless the rows read intact by then.
            database.afterRollback([](Database &database) { breakSealUnlessRowsIntact(database); });
            throw;
        }
    }
    QList<WalletEvent> result;
    // Only the whole ledger shows whether rows have gone; opening a wallet checks the rules too.
    if (!day)
        RuleSeal::requireIntact(database);
    scanIntactRows(database, day, !day && schema.sealRecorded, rowVerification(schema),
                   [&result](WalletEvent &&event) { result.append(std::move(event)); });
    return result;
}

} // namespace

QList<WalletEvent> events(Database &database, const std::optional<QString> &day)
{
    return readableLedgerEvents(database, day, requireReadableLedger(database));
}

QList<WalletEvent> eventsAsShown(Database &database, const QString &day)
{
    const WalletSchema::SigningState schema = requireReadableLedger(database);
    return VerifiedLedgerDay::readAsShown(database, day, rowVerification(schema),
                                          [&database, &schema] { checkEveryRow(database, schema); });
}

QList<WalletEvent> eventsOfDays(Database &database, const QString &firstDay, const QString &lastDay)
{
    const WalletSchema::SigningState schema = requireReadableLedger(database);
    QList<WalletEvent> result;
    if (!VerifiedLedgerDay::wholeLedgerTrusted(database)) {
        // Rows could have been moved to other days since the last check of every row.
        for (WalletEvent &event : readableLedgerEvents(database, std::nullopt, schema)) {
            if (event.day >= firstDay && event.day <= lastDay)
                result.append(std::move(event));
        }
        return result;
    }
    const QString sql = QStringLiteral("SELECT id, day, data, ") + rowVerification(schema)
        + QStringLiteral(" AS verified FROM rewardEvent WHERE day BETWEEN ? AND ? ORDER BY rowid");
    database.forEach(sql, {firstDay, lastDay}, [&result](const RowView &row) {
        std::optional<WalletEvent> event = intactEvent(row);
        if (!event)
            throw WalletIntegrityFailure();
        result.append(std::move(*event));
    });
    return result;
}

LedgerPage eventsPage(Database &database, std::optional<qint64> olderThan, qsizetype size)
{
    const WalletSchema::SigningState schema = requireReadableLedger(database);
    RuleSeal::requireIntact(database);
    // Only the check of every row shows whether rows have gone or moved since.
    if (!VerifiedLedgerDay::wholeLedgerTrusted(database))
        checkEveryRow(database, schema);
    const QString sql = QStringLiteral("SELECT id, day, data, ") + rowVerification(schema)
        + QStringLiteral(" AS verified, rowid FROM rewardEvent ") + (olderThan ? QStringLiteral("WHERE rowid<? ") : QString())
        + QStringLiteral("ORDER BY rowid DESC LIMIT ?");
    // One row more than the page tells whether older rows remain.
    const qint64 limit = qint64(size) + 1;
    const StatementArguments arguments = olderThan ? StatementArguments{*olderThan, limit} : StatementArguments{limit};
    constexpr int rowidColumn = 4;
    LedgerPage page;
    database.forEach(sql, arguments, [&page, size](const RowView &row) {
        if (page.events.size() == size) {
            page.olderExist = true;
            return;
        }
        std::optional<WalletEvent> event = intactEvent(row);
        if (!event)
            throw WalletIntegrityFailure();
        page.events.append(std::move(*event));
        page.oldestRowid = row.integer(rowidColumn);
    });
    return page;
}

LedgerFigures ledgerFigures(Database &database)
{
    const WalletSchema::SigningState schema = requireReadableLedger(database);
    if (schema.hasFiguresTable) {
        if (const std::optional<SealedLedgerFigures::Counted> sealed = SealedLedgerFigures::read(database))
            return sealed->figures;
    }
    LedgerFigures figures;
    for (const WalletEvent &event : readableLedgerEvents(database, std::nullopt, schema))
        figures.count(event);
    return figures;
}

void sealFiguresUnlessCounted(Database &database)
{
    const WalletSchema::SigningState schema = requireReadableLedger(database);
    if (!schema.hasFiguresTable || !schema.sealRecorded || !schema.hasSignatureColumn
        || SealedLedgerFigures::read(database))
        return;
    LedgerFigures figures;
    scanIntactRows(database, std::nullopt, true, rowVerification(schema),
                   [&figures](WalletEvent &&event) { figures.count(event); });
    // The scan ended with the seal vouching for the digest of the ids it read.
    if (const std::optional<LedgerSeal::Digest> digest = LedgerSeal::storedDigest(database))
        SealedLedgerFigures::sealAsCounted(figures, *digest, database);
}

AppliedRewards appliedRewards(Database &database)
{
    RuleSeal::requireIntact(database);
    return appliedRewardsAsStored(database);
}

AppliedRewards appliedRewardsAsStored(Database &database)
{
    // Every award reads the rules: what was decoded from the same stored values is used again.
    struct RememberedRules {
        QByteArray stored;
        AppliedRewards applied;
    };
    const Row row = *database.fetchOne(storedRulesQuery);
    std::optional<QByteArray> stored = QByteArray();
    for (int column = 0; column < 3 && stored; ++column) {
        const SqlValue &value = row.value(column);
        const std::optional<QByteArray> bytes = storedBytes(value);
        if (value.isNull())
            stored->append('-');
        else if (!bytes)
            stored.reset(); // read below, which gives the verdict on it
        else
            stored->append(char('0' + int(value.type()))).append(QByteArray::number(bytes->size())).append(':').append(*bytes);
    }
    RememberedRules &remembered = database.attached<RememberedRules>();
    if (stored && !remembered.stored.isEmpty() && remembered.stored == *stored)
        return remembered.applied;
    AppliedRewards applied = decodedRules(database);
    if (stored)
        remembered = {*stored, applied};
    return applied;
}

namespace {

AppliedRewards decodedRules(Database &database)
{
    AppliedRewards applied =
        RewardState::readAppliedRewards(RewardState::Key::policy, database).value_or(AppliedRewards{});
    if (const auto catalog = RewardState::readRewardCatalog(RewardState::Key::catalog, database))
        applied.rules.apply(*catalog);
    if (const auto edit = RewardState::readLearningRewardEdit(RewardState::Key::learningEdit, database)) {
        const LearningRewardSettings &settings = edit->settings;
        applied.rules.zone = settings.zone;
        applied.rules.learningCap = settings.learningCap;
        applied.rules.typingCap = settings.typingCap;
        applied.rules.vocabularyCap = settings.vocabularyCap;
        applied.rules.learningValues = settings.awards;
    }
    return applied;
}

} // namespace

QList<GiftOrder> giftOrders(Database &database)
{
    QList<GiftOrder> orders;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT data FROM giftOrder ORDER BY rowid")))
        orders.append(GiftOrder::fromJson(Json::parse(row.blob(0))));
    return orders;
}

void saveGiftOrder(const GiftOrder &order, Database &database)
{
    database.execute(QStringLiteral("INSERT OR REPLACE INTO giftOrder VALUES (?,?)"),
                     {uuidText(order.id), Json::serialize(order.toJson())});
}

bool isRewardDayFrozen(const QString &familyDay, Database &database)
{
    if (RewardState::readString(RewardState::Key::clockFrozen, database) == familyDay)
        return true;
    return ledgerHolds(WalletEventID::clock(familyDay), database);
}

qint64 grantLearningReward(const QString &id, WalletEvent::Kind kind, qint64 requested, Date date,
                           const std::optional<Date> &startDate, Database &database)
{
    const AwardDay::Stamp stamp = AwardDay::stampOf(database);
    std::optional<AwardDay::Verified> verified = AwardDay::carried(database, stamp);
    bool startFrozen = false;
    if (verified) {
        // Carried from the last award: valid for an award of the same family day only.
        const RewardRules::FamilyDaySeconds &day = verified->daySeconds;
        if (!day.holds(date) || (startDate && !day.holds(*startDate)))
            verified.reset();
    }
    if (!verified) {
        if (RewardState::isLocalWalletDamaged(database) || !RuleSeal::isIntact(database) || ledgerHolds(id, database))
            return 0;
        verified = verifiedAwardDay(date, database);
        if (startDate) {
            const QString startDay = verified->applied.rules.familyDay(*startDate);
            startFrozen = startDay != verified->day && isRewardDayFrozen(startDay, database);
        }
    }
    if (verified->familyRequired && verified->applied.generation <= 0)
        return 0;
    const RewardRules &rules = verified->applied.rules;
    const std::optional<AwardCategory> category = categoryOf(kind, rules);
    if (!category)
        return 0;
    qint64 granted = 0;
    if (!verified->frozen && !startFrozen) {
        const qint64 learningLeft = rules.learningCap - verified->earnedOf(learningKinds);
        const qint64 categoryLeft = category->cap - verified->earnedOf(category->kinds);
        granted = std::max<qint64>(0, std::min({requested, learningLeft, categoryLeft}));
    }
    const WalletEvent event{
        id, kind, date, verified->day, granted, 0, awardNote(id, kind), verified->applied.generation, std::nullopt};
    // An id already in the ledger is found here when the award went by what the last one carried.
    if (!appendToIntactWallet(event, verified->schema, RecoveryCopy::inRow, database))
        return 0;
    verified->count(kind, granted);
    AwardDay::carry(database, stamp, std::move(*verified));
    return granted;
}

namespace {

AwardDay::Verified verifiedAwardDay(Date date, Database &database)
{
    // The rules' seal was checked by the caller, in this transaction.
    AwardDay::Verified verified{appliedRewardsAsStored(database), familyRequired(database), {}, {}, false, {}, {}};
    verified.day = verified.applied.rules.familyDay(date);
    verified.daySeconds = verified.applied.rules.familyDaySeconds(date);
    // The wallet was found undamaged by the caller, in this transaction.
    verified.schema = WalletSchema::requireIntact(database);
    for (const WalletEvent &event : readableLedgerEvents(database, verified.day, verified.schema))
        verified.count(event.kind, event.stars);
    verified.frozen = isRewardDayFrozen(verified.day, database);
    return verified;
}

} // namespace

bool checkLocalWallet(Database &database)
{
    if (storedGeneration(database) != 0)
        throw PairingFailure(QStringLiteral("请选择本机档案。"));
    if (RewardState::isLocalWalletDamaged(database))
        return false;
    try {
        verifyWholeLedger(database);
        return true;
    } catch (const WalletIntegrityFailure &) {
        RewardState::markLocalWalletDamaged(true, RewardState::Key::localWalletDamaged, database);
        return false;
    }
}

void verify(Database &database)
{
    verifyWholeLedger(database);
}

bool olderRowsIntact(Database &database)
{
    if (RewardState::isLocalWalletDamaged(database))
        return true; // already shown as damaged: nothing more to raise
    try {
        const WalletSchema::SigningState schema = WalletSchema::requireIntact(database);
        // Without the seal no checkpoint is kept, so the opening read every row itself.
        if (!schema.sealRecorded || !schema.hasSignatureColumn)
            return true;
        scanIntactRows(database, std::nullopt, true, rowVerification(schema), [](WalletEvent &&) {});
        return true;
    } catch (const WalletIntegrityFailure &) {
        return false;
    }
}

OlderRowsScan::Verdict beginOlderRowsCheck(Database &database, OlderRowsScan &scan)
{
    using Verdict = OlderRowsScan::Verdict;
    if (RewardState::isLocalWalletDamaged(database))
        return Verdict::intact; // already shown as damaged: nothing more to raise
    try {
        const WalletSchema::SigningState schema = WalletSchema::requireIntact(database);
        // Without the seal no checkpoint is kept, so the opening read every row itself.
        if (!schema.sealRecorded || !schema.hasSignatureColumn)
            return Verdict::intact;
    } catch (const WalletIntegrityFailure &) {
        return Verdict::damaged;
    }
    scan = OlderRowsScan{};
    scan.start = VerifiedLedgerDay::stamp(database);
    VerifiedLedgerDay::setWholeCheckUnderWay(database, true);
    return Verdict::underWay;
}

OlderRowsScan::Verdict checkOlderRowsSlice(Database &database, OlderRowsScan &scan, qint64 rows)
{
    using Verdict = OlderRowsScan::Verdict;
    const auto finished = [&database](bool intact) {
        VerifiedLedgerDay::setWholeCheckUnderWay(database, false);
        return intact ? Verdict::intact : Verdict::damaged;
    };
    if (scan.start != VerifiedLedgerDay::stamp(database))
        return finished(olderRowsIntact(database));
    try {
        const WalletSchema::SigningState schema = WalletSchema::requireIntact(database);
        const QString sql = QStringLiteral("SELECT id, day, data, ") + rowVerification(schema)
            + QStringLiteral(" AS verified, ") + LedgerSeal::idCodeColumn
            + QStringLiteral(" AS idCode, rowid FROM rewardEvent ")
            + (scan.lastRowid ? QStringLiteral("WHERE rowid>? ") : QString()) + QStringLiteral("ORDER BY rowid LIMIT ?");
        constexpr int idCodeColumn = 4;
        constexpr int rowidColumn = 5;
        qint64 read = 0;
        // From the first row, whatever its rowid (one below zero too).
        const StatementArguments arguments =
            scan.lastRowid ? StatementArguments{*scan.lastRowid, rows} : StatementArguments{rows};
        database.forEach(sql, arguments, [&](const RowView &row) {
            if (!intactEvent(row))
                throw WalletIntegrityFailure();
            foldIdCode(scan.digest, row, idCodeColumn);
            scan.lastRowid = row.integer(rowidColumn);
            ++read;
        });
        // Read again now that the transaction holds its snapshot: a commit between the
        // slice's start and its first read shows only here.
        if (scan.start != VerifiedLedgerDay::stamp(database))
            return finished(olderRowsIntact(database));
        if (read == rows)
            return Verdict::underWay;
        if (!LedgerSeal::vouchesFor(scan.digest, database))
            return finished(false);
        VerifiedLedgerDay::trustWholeLedger(database);
        return finished(true);
    } catch (const WalletIntegrityFailure &) {
        return finished(false);
    }
}

bool everyRowIntact(Database &database)
{
    try {
        const WalletSchema::SigningState schema = requireReadableLedger(database);
        scanIntactRows(database, std::nullopt, schema.sealRecorded, rowVerification(schema), [](WalletEvent &&) {});
        return true;
    } catch (const WalletIntegrityFailure &) {
        return false;
    }
}

void breakSealUnlessRowsIntact(Database &database)
{
    if (LedgerSeal::isMarkedBroken(database))
        return;
    if (olderRowsIntact(database))
        return;
    LedgerSeal::markBroken(database);
    database.afterCommit([path = database.path()] { WalletChanges::announce(path); });
}

} // namespace kivora::WalletLedger
