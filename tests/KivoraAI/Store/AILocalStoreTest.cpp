/*
 * Checks the assistant's SQLite store from two sides: through AILocalStore's own calls, and
 * through the sqlite3 command line tool, which counts rows or plants broken ones in the same file.
 * Each test function makes its own StoreFixture, so no rows pass from one test to the next.
 * Refusals arrive as PairingFailure and are compared by their exact sentence, while data that does
 * not decode must surface as DecodingError. The usage tests follow a question from reserveUsage,
 * which checks the limits and writes a row, to settleUsage or refundUsage, which take the id it
 * returned.
 */
#include "KivoraAI/Records/DayKey.h"
#include "KivoraAI/Store/AILocalStore.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/support/TestRegistry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

// The tests only need this text to equal, or differ from, the route stored with a conversation;
// appending "X" or "old" is enough to make it another route.
const QString storeRoute = QStringLiteral("ROUTE|https://h/chat/completions|Chat Completions|R");

// An empty result means the operation went through, so comparing with QString() asserts success.
// Only PairingFailure becomes text; any other exception leaves this helper and fails the test.
QString storeRefusal(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const PairingFailure &failure) {
        return failure.message();
    }
    return QString();
}

ChatTurn storeTurn(const QString &text, QList<QByteArray> images = {})
{
    return {QUuid::createUuid(), QStringLiteral("user"), text, std::move(images)};
}

// The rates are prices per million tokens. monthlyBudget needs two calls to give connections with
// different ids, because usage is totalled by connection id.
AIConnection storeConnection(double budget, double inputRate, double outputRate)
{
    AIConnection connection = AIConnection::fromPreset(ProviderPreset::openAI);
    connection.budget = budget;
    connection.inputRate = inputRate;
    connection.outputRate = outputRate;
    return connection;
}

// The family's zone of these tests, which run in UTC.
const QTimeZone utcZone(QByteArrayLiteral("UTC"));

// Noon UTC of a day of March 2026.
Date marchNoon(int day)
{
    return Date::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(12, 0), Qt::UTC));
}

// The sqlite3 tool's answer to `sql` on the store's file, as another program sees it.
QString sqliteAnswer(const QString &path, const QString &sql)
{
    // Waiting for the tool to exit means that a planted row is in the file before the test reads
    // it back through the store.
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {path, sql});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The member order matters: path is built from dir and store from path. Destruction runs the other
// way, so the database is closed before its temporary folder is removed.
struct StoreFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("assistant.sqlite"));
    std::unique_ptr<AILocalStore> store = std::make_unique<AILocalStore>(path);
};

class AILocalStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Qt runs this before each test function. With the process in UTC, code that uses the local
    // zone agrees on days and months with the utcZone handed to reserveUsage.
    void init() { qputenv("TZ", "UTC"); }

    void freshSettingsAreDefaultsNotWritten()
    {
        StoreFixture fixture;
        const AIPreferences first = fixture.store->settings();
        QCOMPARE(first.dailyLimit, 200);
        QVERIFY(!first.enabled);
        QVERIFY(first.profiles.isEmpty());
        // Until settings are saved, each read makes up a new routeID, which shows that a read
        // stores nothing. After saveSettings the id stays the same, also across reopening.
        QVERIFY(fixture.store->settings().routeID != first.routeID);
        QCOMPARE(sqliteAnswer(fixture.path, "SELECT COUNT(*) FROM settings"), QStringLiteral("0"));
        AIPreferences saved = first;
        saved.dailyLimit = 5;
        fixture.store->saveSettings(saved);
        QCOMPARE(fixture.store->settings(), saved);
        // Opening again runs the schema script once more and keeps every row.
        fixture.store = std::make_unique<AILocalStore>(fixture.path);
        QCOMPARE(fixture.store->settings(), saved);
    }

    void undecodableSettingsFail()
    {
        StoreFixture fixture;
        // The planted JSON lacks the other fields. Reading it must throw and not fall back to the
        // defaults that an empty table gives.
        sqliteAnswer(fixture.path, "INSERT INTO settings VALUES (1, CAST('{\"profiles\":[]}' AS BLOB))");
        QVERIFY_THROWS_EXCEPTION(DecodingError, fixture.store->settings());
    }

    void conversationsAndTurns()
    {
        StoreFixture fixture;
        const QUuid child = QUuid::createUuid();
        const QUuid other = QUuid::createUuid();
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        const QString fifty = QString(50, u'字');
        // The last argument is the number of turns the caller believes are stored, 0 for a new
        // conversation. The title skips the leading newlines and keeps 36 of the 50 characters.
        fixture.store->appendTurns(first, true, {storeTurn("\n\n" + fifty)}, child, storeRoute, 0);
        // Text of blanks alone gives no title, so a turn with a picture gets the fixed picture
        // title instead.
        fixture.store->appendTurns(second, true, {storeTurn("  ", {QByteArray("jpeg")})}, child, storeRoute, 0);
        const QList<AIThread> threads = fixture.store->threads(child);
        QCOMPARE(threads.size(), 2);
        QCOMPARE(threads[0].id, second);
        QCOMPARE(threads[0].title, QStringLiteral("图片提问"));
        QCOMPARE(threads[1].title, QString(36, u'字'));
        QCOMPARE(threads[1].destination, storeRoute);
        QVERIFY(fixture.store->threads(other).isEmpty());

        const ChatTurn answer{QUuid::createUuid(), "assistant", "答", {}};
        // One turn is stored, so the expected count is 1, and the two added here make three.
        // Appending also moves this conversation back to the front of the list, ahead of the newer
        // one.
        fixture.store->appendTurns(first, false, {storeTurn("再问"), answer}, child, storeRoute, 1);
        QCOMPARE(fixture.store->turns(child, first, storeRoute).size(), 3);
        QCOMPARE(fixture.store->turns(child, first).last(), answer);
        QCOMPARE(fixture.store->threads(child).first().id, first);
        QVERIFY(fixture.store->turns(other, first).isEmpty());

        const QString refused = QStringLiteral("此档案无法继续这段对话。");
        // Reading with a route is strict: a wrong route or a wrong child is refused. Without a
        // route, as just above, another child simply gets an empty list.
        QCOMPARE(storeRefusal([&] { fixture.store->turns(child, first, storeRoute + "X"); }), refused);
        QCOMPARE(storeRefusal([&] { fixture.store->turns(other, first, storeRoute); }), refused);
    }

    void appendRefusals()
    {
        StoreFixture fixture;
        const QUuid child = QUuid::createUuid();
        const QUuid conversation = QUuid::createUuid();
        const QString changed = QStringLiteral("对话已变更，请重新打开对话。");
        fixture.store->appendTurns(conversation, true, {storeTurn("a"), storeTurn("b")}, child, storeRoute, 0);
        // Two turns are stored but the caller expects 1, as if it had missed one. The append is
        // refused whole, so the count is still 2 afterwards.
        QCOMPARE(storeRefusal([&] { fixture.store->appendTurns(conversation, false, {storeTurn("c")}, child, storeRoute, 1); }),
                 changed);
        // Here the count of 2 is right and only the route differs; the refusal has the same
        // sentence.
        QCOMPARE(storeRefusal([&] {
                     fixture.store->appendTurns(conversation, false, {storeTurn("c")}, child, storeRoute + "old", 2);
                 }),
                 changed);
        QCOMPARE(fixture.store->turns(child, conversation).size(), 2);
        // A new conversation refused for its count leaves not even its row.
        const QUuid fresh = QUuid::createUuid();
        QCOMPARE(storeRefusal([&] { fixture.store->appendTurns(fresh, true, {storeTurn("x")}, child, storeRoute, 1); }),
                 changed);
        QCOMPARE(fixture.store->threads(child).size(), 1);
        // A new conversation under an id in use is the database's constraint failure.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 fixture.store->appendTurns(conversation, true, {storeTurn("x")}, child, storeRoute, 0));
    }

    void deleteKeepsUsage()
    {
        StoreFixture fixture;
        const QUuid child = QUuid::createUuid();
        const QUuid conversation = QUuid::createUuid();
        fixture.store->appendTurns(conversation, true, {storeTurn("a")}, child, storeRoute, 0);
        fixture.store->reserveUsage(marchNoon(1), utcZone, child, 10, 100, storeConnection(0, 0, 0), 1200);
        // Deleting under a child who does not own the conversation changes nothing and raises no
        // failure.
        fixture.store->deleteThread(QUuid::createUuid(), conversation);
        QCOMPARE(fixture.store->threads(child).size(), 1);
        fixture.store->deleteThread(child, conversation);
        QVERIFY(fixture.store->turns(child, conversation).isEmpty());
        QCOMPARE(sqliteAnswer(fixture.path, "SELECT COUNT(*) FROM turn"), QStringLiteral("0"));
        // The usage row outlives its conversation, so deleting a conversation does not win back a
        // question or lower the month's total.
        QCOMPARE(sqliteAnswer(fixture.path, "SELECT COUNT(*) FROM usage"), QStringLiteral("1"));
    }

    void dailyLimit()
    {
        StoreFixture fixture;
        const QUuid child = QUuid::createUuid();
        const AIConnection connection = storeConnection(0, 0, 0);
        for (int i = 0; i < 3; ++i)
            fixture.store->reserveUsage(marchNoon(5), utcZone, child, 3, 1, connection, 1200);
        // Another child's question is accepted although the first child has used all 3, because
        // the limit counts per child.
        fixture.store->reserveUsage(marchNoon(5), utcZone, QUuid::createUuid(), 3, 1, connection, 1200);
        const QString used = QStringLiteral("今天的使用次数已用完。");
        QCOMPARE(storeRefusal([&] { fixture.store->reserveUsage(marchNoon(5), utcZone, child, 3, 1, connection, 1200); }), used);
        QCOMPARE(storeRefusal([&] { fixture.store->reserveUsage(marchNoon(6), utcZone, child, 3, 1, connection, 1200); }), QString());
        // A limit of 0 refuses even the first question of a day.
        QCOMPARE(storeRefusal([&] { fixture.store->reserveUsage(marchNoon(7), utcZone, child, 0, 1, connection, 1200); }), used);
    }

    // A question given back (refunded) no longer uses up one of the child's questions.
    void refundedQuestionsDoNotCount()
    {
        StoreFixture fixture;
        const QUuid child = QUuid::createUuid();
        const AIConnection connection = storeConnection(0, 0, 0);
        // With a limit of 2, the refunded question leaves both places free. The settled one and
        // the open reservation then fill them, so the fourth reservation is refused.
        const QString refunded = fixture.store->reserveUsage(marchNoon(5), utcZone, child, 2, 1, connection, 1200);
        fixture.store->refundUsage(refunded);
        const QString settled = fixture.store->reserveUsage(marchNoon(5), utcZone, child, 2, 1, connection, 1200);
        fixture.store->settleUsage(settled, 0.5, 10, 20);
        fixture.store->reserveUsage(marchNoon(5), utcZone, child, 2, 1, connection, 1200);
        QCOMPARE(storeRefusal([&] { fixture.store->reserveUsage(marchNoon(5), utcZone, child, 2, 1, connection, 1200); }),
                 QStringLiteral("今天的使用次数已用完。"));
        // The month still reports 3 calls: refunding keeps the row and only takes it out of the
        // daily count.
        QCOMPARE(fixture.store->monthUsage(connection.id, marchNoon(5)).calls, 3);
    }

    void monthlyBudget()
    {
        StoreFixture fixture;
        const QUuid child = QUuid::createUuid();
        // 1 per million tokens both ways: a reservation of n input and 0 output tokens costs n / 1e6.
        const AIConnection connection = storeConnection(10, 1, 1);
        // The estimate here is 0, and settling replaces it with the actual cost of 9.5, which
        // leaves 0.5 of the budget of 10.
        const QString spent = fixture.store->reserveUsage(marchNoon(2), utcZone, child, 100, 0, connection, 0);
        fixture.store->settleUsage(spent, 9.5, 1, 1);
        // Rows of the previous month and of other connections do not count.
        const QString february = fixture.store->reserveUsage(marchNoon(1).addingSeconds(-2 * 86400), utcZone, child, 100, 0,
                                                             connection, 0);
        fixture.store->settleUsage(february, 100, 1, 1);
        AIConnection other = storeConnection(0, 1, 1);
        fixture.store->settleUsage(fixture.store->reserveUsage(marchNoon(2), utcZone, child, 100, 0, other, 0), 100, 1, 1);

        const QString exhausted = QStringLiteral("此配置的月预算不足。");
        // 500'001 tokens cost 0.500001 and would bring the month to 10.000001, just over the
        // budget. One token fewer lands on exactly 10, which is still allowed.
        QCOMPARE(storeRefusal([&] { fixture.store->reserveUsage(marchNoon(3), utcZone, child, 100, 500'001, connection, 0); }),
                 exhausted);
        QCOMPARE(storeRefusal([&] { fixture.store->reserveUsage(marchNoon(3), utcZone, child, 100, 500'000, connection, 0); }),
                 QString());
        // The provisional row counts with its estimate and as a call.
        const MonthUsage month = fixture.store->monthUsage(connection.id, marchNoon(20));
        // The settled row and the accepted reservation make 2 calls; the refused attempt left no
        // row. The input of 1 comes from the settled row alone, since a reservation adds its
        // estimated cost but no tokens.
        QCOMPARE(month.calls, 2);
        QCOMPARE(month.cost, 10.0);
        QCOMPARE(month.input, 1);
        // Forty days after 20 March is 29 April, a month without rows, which reads as zeros and
        // not as a failure.
        QCOMPARE(fixture.store->monthUsage(connection.id, marchNoon(20).addingSeconds(40 * 86400)), MonthUsage());
        // The budget check comes after the daily one.
        QCOMPARE(storeRefusal([&] { fixture.store->reserveUsage(marchNoon(3), utcZone, child, 1, 500'001, connection, 0); }),
                 QStringLiteral("今天的使用次数已用完。"));
    }

    void reports()
    {
        StoreFixture fixture;
        const QUuid child = QUuid::createUuid();
        QVERIFY(!fixture.store->report(child));
        fixture.store->saveReport(child, {"一", Date(1)});
        // Saving again replaces the child's report, so one row remains and the latest text is
        // read.
        fixture.store->saveReport(child, {"二", Date(2)});
        QCOMPARE(fixture.store->report(child)->text, QStringLiteral("二"));
        QCOMPARE(sqliteAnswer(fixture.path, "SELECT COUNT(*) FROM weekly"), QStringLiteral("1"));
    }

    // Turns are decoded side by side; one that does not decode fails the whole read.
    void undecodableTurnFailsTheRead()
    {
        StoreFixture fixture;
        const QUuid child = QUuid::createUuid();
        const QUuid conversation = QUuid::createUuid();
        fixture.store->appendTurns(conversation, true, {storeTurn("a", {QByteArray(70'000, 'p')}), storeTurn("b")}, child,
                                   storeRoute, 0);
        QCOMPARE(fixture.store->turns(child, conversation)[0].images[0], QByteArray(70'000, 'p'));
        // The broken row follows two good turns. The read must throw and not return those two as
        // if they were the whole conversation.
        sqliteAnswer(fixture.path, "INSERT INTO turn(conversation, data) VALUES ('" + uuidText(conversation)
                                       + "', CAST('{\"id\":1}' AS BLOB))");
        QVERIFY_THROWS_EXCEPTION(DecodingError, fixture.store->turns(child, conversation));
    }

    void brokenConversationIdFailsTheListing()
    {
        StoreFixture fixture;
        const QUuid child = QUuid::createUuid();
        // A single row with an invalid id makes the whole listing fail instead of being skipped.
        sqliteAnswer(fixture.path, "INSERT INTO conversation VALUES ('not-a-uuid','" + uuidText(child) + "','r','t',1)");
        QCOMPARE(storeRefusal([&] { fixture.store->threads(child); }), QStringLiteral("对话编号无效。"));
    }
};

} // namespace

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
KIVORA_REGISTER_TEST(AILocalStoreTest)
#include "AILocalStoreTest.moc"
