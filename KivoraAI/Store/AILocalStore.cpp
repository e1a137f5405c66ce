/*
 * Keeps the AI settings, conversations, weekly reports and usage records in one SQLite file.
 * Records are stored as JSON, encoded before a write and, in the case of turns and reports,
 * decoded after the read, which keeps that work out of the database access. A question is paid for
 * in two steps: `reserveUsage` checks the limits and books an estimate, then `settleUsage` or
 * `refundUsage` replaces it through the row id it returned. Writes to settings or usage renew the
 * limits seal in the same write; conversations and reports are outside it.
 */
#include "KivoraAI/Store/AILocalStore.h"

#include "KivoraAI/Records/DayKey.h"
#include "KivoraAI/Store/AILimitsSeal.h"
#include "KivoraAI/Safety/UserCharacters.h"
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Database/DatabaseMigrator.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingSqlFunctions.h"
#include "KivoraCore/Wallet/StoredBytes.h"

#include <QtConcurrent/QtConcurrentMap>

#include <exception>

namespace kivora {

namespace {

// The token columns of `usage` may be NULL: that is a question reserved but not yet settled. Usage
// rows have no reference to a conversation, so deleting a conversation gives no questions back.
const QString storeSchemaScript = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS settings (singleton INTEGER PRIMARY KEY, data BLOB NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS conversation (id TEXT PRIMARY KEY, child TEXT NOT NULL, route TEXT NOT NULL, "
    "title TEXT NOT NULL, updated DOUBLE NOT NULL);\n"
    "CREATE INDEX IF NOT EXISTS byChild ON conversation(child, updated);\n"
    "CREATE TABLE IF NOT EXISTS turn (sequence INTEGER PRIMARY KEY, "
    "conversation TEXT NOT NULL REFERENCES conversation(id) ON DELETE CASCADE, data BLOB NOT NULL);\n"
    "CREATE INDEX IF NOT EXISTS byConversation ON turn(conversation, sequence);\n"
    "CREATE TABLE IF NOT EXISTS weekly (child TEXT PRIMARY KEY, data BLOB NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS usage (id TEXT PRIMARY KEY, child TEXT NOT NULL, profile TEXT NOT NULL, "
    "day TEXT NOT NULL, cost DOUBLE NOT NULL, input INTEGER, output INTEGER);\n"
    "CREATE INDEX IF NOT EXISTS dailyUsage ON usage(child, day);\n"
    "CREATE INDEX IF NOT EXISTS monthlyUsage ON usage(profile, day);");

// The seal migration is registered after the tables, because sealing reads `settings` and `usage`.
const DatabaseMigrator &storeMigrator()
{
    static const DatabaseMigrator migrator = [] {
        DatabaseMigrator made;
        made.registerMigration(QStringLiteral("ai-store"), storeSchemaScript);
        made.registerMigration(QStringLiteral("ai-limits-seal"), &AILimitsSeal::migrate);
        return made;
    }();
    return migrator;
}

// The ledger's signing functions, keyed with the limits key; the binding only says whether
// the keyring records the store.
DatabaseConfiguration storeConfiguration(const QString &path, const std::optional<QByteArray> &limitsKey, bool recorded)
{
    DatabaseConfiguration configuration;
    // Path and key are captured by value: the callback is kept in the configuration and outlives
    // the arguments of this call.
    configuration.prepareConnection = [limitsKey, binding = LedgerBinding{path, recorded}](Database &database) {
        TrainingSqlFunctions::install(database, false, limitsKey, binding);
    };
    return configuration;
}

const QString conversationChanged = QStringLiteral("对话已变更，请重新打开对话。");

template <class T>
T decodedStoreRecord(const QByteArray &data)
{
    return Json::decode<T>(Json::parse(data));
}

// Slashes unescaped: pictures in Base64 are full of them, and any JSON reader takes both.
QByteArray encodedStoreRecord(const QJsonValue &json)
{
    return Json::serialize(json, {.withoutEscapingSlashes = true});
}

double storeNow()
{
    return Date::now().unixSeconds();
}

// "2026-03%": the usage rows of the date's month.
QString monthPattern(Date date)
{
    return dayKey(date).left(7) + u'%';
}

struct DecodedTurn {
    ChatTurn turn;
    std::exception_ptr failure;
};

// Turns carry their pictures in Base64: a conversation of 24 MiB of pictures is 32 MB of
// JSON, so its turns are decoded side by side on the pool. The first failure in turn order
// is thrown as it was.
QList<ChatTurn> decodedTurns(const std::vector<QByteArray> &data)
{
    // The calling thread waits for the whole batch, and the results keep the order of the input,
    // which is the order of the conversation.
    const QList<DecodedTurn> decoded = QtConcurrent::blockingMapped<QList<DecodedTurn>>(data, [](const QByteArray &json) {
        DecodedTurn result;
        try {
            result.turn = decodedStoreRecord<ChatTurn>(json);
        } catch (...) {
            // Kept per turn and not thrown from the worker: if turns 2 and 5 are both unreadable,
            // the loop below reports turn 2, whichever worker failed first.
            result.failure = std::current_exception();
        }
        return result;
    });
    QList<ChatTurn> turns;
    turns.reserve(decoded.size());
    for (const DecodedTurn &entry : decoded) {
        if (entry.failure)
            std::rethrow_exception(entry.failure);
        turns.append(entry.turn);
    }
    return turns;
}

// The title comes from the first turn, cut to 36 characters. A first turn with no text, or nothing
// but spaces, gets the fixed title for a question asked by picture.
QString conversationTitle(const QList<ChatTurn> &turns)
{
    const QString text = turns.isEmpty() ? QString() : turns.first().text.trimmed();
    return text.isEmpty() ? QStringLiteral("图片提问") : UserCharacters::prefix(text, 36);
}

} // namespace

// Migrates before the constructor returns, so every method can rely on the tables. The key and
// `recorded` are fixed here for the life of the store; a change of either needs a new object.
AILocalStore::AILocalStore(const QString &path, const std::optional<QByteArray> &limitsKey, bool recorded)
    : m_queue(std::make_unique<DatabaseQueue>(path, storeConfiguration(path, limitsKey, recorded)))
{
    storeMigrator().migrate(*m_queue);
}

std::unique_ptr<AILocalStore> AILocalStore::openSealed(const QString &path)
{
    const QByteArray key = DeviceSecret::aiLimitsKey();
    if (!DeviceSecret::isLedgerRecorded(path)) {
        // The first opening seals what it finds; from the record on, a store that lost its
        // seal is damage, also for the rest of this run.
        {
            // Opened with `recorded` false, so that the migration seals the rows it finds instead
            // of marking them broken. The scope closes this store before the final one opens.
            const AILocalStore firstOpening(path, key, false);
        }
        // Comes after the first opening: if that throws, nothing is recorded and the next start
        // can try again. Recording first would make a store that was never sealed count as
        // damaged.
        DeviceSecret::recordLedger(path);
    }
    // A new store is needed because the first one's connections were told that the file is not
    // recorded.
    return std::make_unique<AILocalStore>(path, key, true);
}

AIPreferences AILocalStore::settings()
{
    struct StoredSettings {
        std::optional<QByteArray> data;
        bool stored = false;
        bool intact = true;
    };
    // The row and the verdict of the seal are read together, so both describe the same state even
    // if a save comes in between.
    const StoredSettings stored = m_queue->read([](Database &db) {
        const std::optional<Row> row = db.fetchOne(QStringLiteral("SELECT data FROM settings WHERE singleton=1"));
        // Text as well as bytes: the sqlite3 tool's replace() leaves the row as text.
        return StoredSettings{row ? storedBytes(row->value(0)) : std::nullopt, row.has_value(), AILimitsSeal::isIntact(db)};
    });
    // No row gives the defaults, whatever the seal says; `limitsDamage` is what reports a row that
    // was removed.
    if (!stored.stored)
        return AIPreferences();
    try {
        if (!stored.data)
            throw DecodingError(QString(), QStringLiteral("The stored settings are neither JSON text nor JSON bytes."));
        return decodedStoreRecord<AIPreferences>(*stored.data);
    } catch (const DecodingError &) {
        // Settings no seal vouches for are the parents' to save again: the page shows the
        // defaults with the damage sentence, and its save replaces the row.
        if (stored.intact)
            throw;
        return AIPreferences();
    }
}

std::optional<QString> AILocalStore::limitsDamage()
{
    const bool intact = m_queue->read([](Database &db) { return AILimitsSeal::isIntact(db); });
    return intact ? std::nullopt : std::optional<QString>(AILimitsSeal::damageSentence());
}

// Settings and seal are written together, so the seal never lags behind the row. The seal covers
// the usage rows as well, so a save also accepts those as they stand.
void AILocalStore::saveSettings(const AIPreferences &settings)
{
    const QByteArray data = encodedStoreRecord(settings.toJson());
    m_queue->write([&](Database &db) {
        db.execute(QStringLiteral("INSERT OR REPLACE INTO settings VALUES (1,?)"), {data});
        AILimitsSeal::seal(db);
    });
}

void AILocalStore::requireLimitsIntact()
{
    m_queue->read([](Database &db) { AILimitsSeal::requireIntact(db); });
}

QList<AIThread> AILocalStore::threads(const QUuid &child)
{
    // The latest conversation comes first; `appendTurns` renews the time this order rests on.
    const std::vector<Row> rows = m_queue->read([&](Database &db) {
        return db.fetchAll(QStringLiteral("SELECT id, title, route FROM conversation WHERE child=? ORDER BY updated DESC"),
                           {uuidText(child)});
    });
    QList<AIThread> threads;
    threads.reserve(qsizetype(rows.size()));
    for (const Row &row : rows) {
        const QString id = row.text("id");
        const QUuid uuid = QUuid::fromString(id);
        // The length is checked because QUuid also reads the form in braces, which has 38
        // characters. One bad id fails the whole list.
        if (id.size() != 36 || uuid.isNull())
            throw PairingFailure(QStringLiteral("对话编号无效。"));
        threads.append({uuid, row.text("title"), row.text("route")});
    }
    return threads;
}

QList<ChatTurn> AILocalStore::turns(const QUuid &child, const QUuid &conversation, const std::optional<QString> &route)
{
    const QString childText = uuidText(child);
    const QString conversationText = uuidText(conversation);
    const std::vector<Row> rows = m_queue->read([&](Database &db) {
        // With a route, the conversation must exist for this child under exactly that route.
        // Without one, an unknown conversation or another child's simply gives an empty list. The
        // check shares the read with the query below, so both see the same state.
        if (route) {
            const std::optional<Row> stored = db.fetchOne(
                QStringLiteral("SELECT route FROM conversation WHERE child=? AND id=?"), {childText, conversationText});
            if (!stored || stored->text(0) != *route)
                throw PairingFailure(QStringLiteral("此档案无法继续这段对话。"));
        }
        return db.fetchAll(QStringLiteral("SELECT turn.data FROM turn JOIN conversation ON conversation.id=turn.conversation\n"
                                          "WHERE conversation.child=? AND conversation.id=? ORDER BY sequence"),
                           {childText, conversationText});
    });
    // The bytes are collected first, so decoding starts after the read has ended and does not hold
    // the database while pictures are unpacked.
    std::vector<QByteArray> data;
    data.reserve(rows.size());
    for (const Row &row : rows)
        data.push_back(row.blob(0));
    return decodedTurns(data);
}

// `expected` is the number of turns the caller believes are stored. If it says 4 and another
// window has added 2, the count is 6 and the call fails, so that no answer is appended to a
// conversation the caller has not seen.
void AILocalStore::appendTurns(const QUuid &conversation, bool isNew, const QList<ChatTurn> &turns, const QUuid &child,
                               const QString &route, qint64 expected)
{
    const QString conversationText = uuidText(conversation);
    const QString childText = uuidText(child);
    std::vector<QByteArray> encoded;
    encoded.reserve(size_t(turns.size()));
    for (const ChatTurn &turn : turns)
        encoded.push_back(encodedStoreRecord(turn.toJson()));
    m_queue->write([&](Database &db) {
        // A new conversation is inserted first and then passes the same checks as an old one, so
        // `expected` must be 0 for it. An id already in use fails on the primary key.
        if (isNew) {
            db.execute(QStringLiteral("INSERT INTO conversation VALUES (?,?,?,?,?)"),
                       {conversationText, childText, route, conversationTitle(turns), storeNow()});
        }
        // All three must match: the right id under another child or another route is refused like
        // a missing conversation.
        const bool owned = db.fetchScalar<bool>(
            QStringLiteral("SELECT EXISTS(SELECT 1 FROM conversation WHERE id=? AND child=? AND route=?)"),
            {conversationText, childText, route});
        if (!owned)
            throw PairingFailure(conversationChanged);
        const qint64 count = db.fetchScalar<qint64>(QStringLiteral("SELECT COUNT(*) FROM turn WHERE conversation=?"),
                                                    {conversationText});
        if (count != expected)
            throw PairingFailure(conversationChanged);
        for (const QByteArray &data : encoded)
            db.execute(QStringLiteral("INSERT INTO turn(conversation,data) VALUES (?,?)"), {conversationText, data});
        db.execute(QStringLiteral("UPDATE conversation SET updated=? WHERE id=?"), {storeNow(), conversationText});
    });
}

void AILocalStore::deleteThread(const QUuid &child, const QUuid &conversation)
{
    m_queue->write([&](Database &db) {
        // The child is part of the condition, so another child's conversation is left alone and
        // nothing is reported. The turns go through ON DELETE CASCADE, which SQLite follows only
        // on connections with foreign keys switched on.
        db.execute(QStringLiteral("DELETE FROM conversation WHERE child=? AND id=?"),
                   {uuidText(child), uuidText(conversation)});
    });
}

QString AILocalStore::reserveUsage(Date date, const QTimeZone &familyZone, const QUuid &child, qint64 dailyLimit,
                                   qint64 inputEstimate, const AIConnection &connection, qint64 outputAllowance)
{
    const QString day = dayKey(date, familyZone);
    const QString childText = uuidText(child);
    const QString profile = uuidText(connection.id);
    // Checks and booking share one write, so two questions asked at once cannot both take the last
    // use of the day.
    return m_queue->write([&](Database &db) {
        // Comes before the counts, since rows changed from outside would make both limits
        // meaningless.
        AILimitsSeal::requireIntact(db);
        // A refunded question (cost and both token counts 0) is given back to the child.
        const qint64 today = db.fetchScalar<qint64>(
            QStringLiteral("SELECT COUNT(*) FROM usage WHERE child=? AND day=? "
                           "AND NOT (cost=0 AND input IS 0 AND output IS 0)"),
            {childText, day});
        // With a limit of 20 the twentieth question passes (19 counted) and the next is refused; a
        // limit of 0 refuses every question.
        if (today >= dailyLimit)
            throw PairingFailure(QStringLiteral("今天的使用次数已用完。"));
        // Rates are per million tokens: 2,000 tokens in at 1.5 and 1,000 out at 4 give (3,000 +
        // 4,000) / 1,000,000 = 0.007.
        const double estimate =
            (double(inputEstimate) * connection.inputRate + double(outputAllowance) * connection.outputRate) / 1'000'000.0;
        // The month is summed over the connection, not the child: all children share its budget.
        const double spent = db.fetchScalar<double>(
            QStringLiteral("SELECT COALESCE(SUM(cost),0) FROM usage WHERE profile=? AND day LIKE ?"),
            {profile, day.left(7) + u'%'});
        // A budget of 0 means no limit. With a budget of 5 and 4.99 spent, an estimate of 0.02 is
        // refused; reaching the budget exactly is allowed.
        if (connection.budget != 0 && connection.budget < spent + estimate)
            throw PairingFailure(QStringLiteral("此配置的月预算不足。"));
        const QString row = uuidText(QUuid::createUuid());
        // Booked at the estimated cost, so questions still waiting for an answer already weigh on
        // the budget.
        db.execute(QStringLiteral("INSERT INTO usage VALUES (?,?,?,?,?,NULL,NULL)"),
                   {row, childText, profile, day, estimate});
        // Sealing directly is right here because the old state was checked at the start of this
        // same write.
        AILimitsSeal::seal(db);
        return row;
    });
}

void AILocalStore::settleUsage(const QString &row, double cost, qint64 input, qint64 output)
{
    m_queue->write([&](Database &db) {
        // Goes through `change`, not `seal`: a settlement that arrives while the limits are
        // damaged is still stored but must not repair the seal. An unknown row id updates nothing
        // and raises no error.
        AILimitsSeal::change(db, [&] {
            db.execute(QStringLiteral("UPDATE usage SET cost=?,input=?,output=? WHERE id=?"), {cost, input, output, row});
        });
    });
}

void AILocalStore::refundUsage(const QString &row)
{
    // Three zeros are the mark of a refund: `reserveUsage` leaves such a row out of the day's
    // count, and its cost of 0 frees the budget. The row itself stays.
    settleUsage(row, 0, 0, 0);
}

MonthUsage AILocalStore::monthUsage(const QUuid &connection, Date date)
{
    const Row row = m_queue->read([&](Database &db) {
        // An aggregate without GROUP BY gives one row even when nothing matches, so the result can
        // be dereferenced; COALESCE turns the empty sums into 0. An open reservation adds its
        // estimated cost but no tokens.
        return *db.fetchOne(QStringLiteral("SELECT COUNT(*) AS calls, COALESCE(SUM(input),0) AS input, "
                                           "COALESCE(SUM(output),0) AS output, COALESCE(SUM(cost),0) AS cost\n"
                                           "FROM usage WHERE profile=? AND day LIKE ?"),
                            {uuidText(connection), monthPattern(date)});
    });
    return {row.integer("calls"), row.integer("input"), row.integer("output"), row.get<double>("cost")};
}

void AILocalStore::saveReport(const QUuid &child, const WeeklyReport &report)
{
    const QByteArray data = encodedStoreRecord(report.toJson());
    m_queue->write([&](Database &db) {
        // The child is the primary key, so a new report replaces the last one and no older reports
        // are kept.
        db.execute(QStringLiteral("INSERT OR REPLACE INTO weekly VALUES (?,?)"), {uuidText(child), data});
    });
}

std::optional<WeeklyReport> AILocalStore::report(const QUuid &child)
{
    const std::optional<Row> row = m_queue->read([&](Database &db) {
        return db.fetchOne(QStringLiteral("SELECT data FROM weekly WHERE child=?"), {uuidText(child)});
    });
    // No report yet is an ordinary result; a stored report that cannot be decoded throws instead.
    if (!row)
        return std::nullopt;
    return decodedStoreRecord<WeeklyReport>(row->blob(0));
}

} // namespace kivora
