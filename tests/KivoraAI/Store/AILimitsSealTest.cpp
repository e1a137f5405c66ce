#include "KivoraAI/Store/AILimitsSeal.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "tests/KivoraAI/Support/AIServiceStub.h"
#include "tests/KivoraAI/Support/AIWorkspaceFixture.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString dailyRefusal = QStringLiteral("今天的使用次数已用完。");
const QString budgetRefusal = QStringLiteral("此配置的月预算不足。");
const QString useOff = QStringLiteral("请家长先启用当前配置，再开始新对话。");
const QString limitsDamage = AILimitsSeal::damageSentence();

/// Another computer's keyring after a move: the items a move carries (the wallet key only
/// with `walletKey`), no record of any store.
std::shared_ptr<MemoryKeychainBackend> movedKeychain(bool walletKey)
{
    const auto moved = std::make_shared<MemoryKeychainBackend>();
    for (const QString &account : DeviceSecret::migrationAccounts()) {
        if (walletKey || account != QLatin1String(DeviceSecret::Account::walletKey))
            moved->add(QString::fromLatin1(DeviceSecret::service), account, *DeviceSecret::load(account));
    }
    return moved;
}

/// The parents' limits in a workspace opened as the program opens it; each question is
/// answered with 490 input tokens, which cost 0.49 (its estimate before is about 0.02).
struct LimitsFixture {
    explicit LimitsFixture(qint64 dailyLimit, double budget)
    {
        recording.answer->body = AIServiceStub::chatReply(QStringLiteral("先读题。"), 490, 0);
        AIConnection connection = testConnection(QStringLiteral("https://h.example/v1"), ProviderFormat::chat);
        connection.budget = budget;
        connection.inputRate = 1000;
        connection.outputRate = 1;
        fixture.addEnabled(connection, QStringLiteral("sk-parent"), dailyLimit);
    }

    /// The child's question: the refusal's sentence, or "" when it was answered.
    QString ask(const QUuid &child = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555")))
    {
        const std::optional<QString> route = fixture.workspace->currentRoute();
        return failureOf(fixture.workspace->complete(child, route.value_or(QString()),
                                                     {ChatTurn{QUuid::createUuid(), QStringLiteral("user"),
                                                               QStringLiteral("q"), {}}},
                                                     QStringLiteral("s")));
    }

    /// The child's change with the sqlite3 tool.
    void sqlite(const QString &statements) const
    {
        QProcess process;
        process.start(QStringLiteral("sqlite3"), {fixture.path(), statements});
        process.waitForFinished();
    }

    RecordingTransport recording;
    AIWorkspaceFixture fixture{recording.transport()};
};

} // namespace

class AILimitsSealTest : public QObject {
    Q_OBJECT

private slots:
    void init() { qputenv("TZ", "UTC"); }

    // Each attack tries to win a question the parents' limits refuse: after one question
    // the daily limit of 1, or the budget of 0.5, stops the next one.
    void attacksReadAsDamage_data()
    {
        QTest::addColumn<qint64>("dailyLimit");
        QTest::addColumn<double>("budget");
        QTest::addColumn<QString>("attack");
        QTest::addColumn<bool>("restart");

        const QString settingsEdit = QStringLiteral("UPDATE settings SET data=CAST(json_set(CAST(data AS TEXT),%1) AS BLOB);");
        const QString raiseLimit = settingsEdit.arg(QStringLiteral("'$.dailyLimit',1000"));
        QTest::newRow("daily limit raised") << qint64(1) << 0.0 << raiseLimit << true;
        QTest::newRow("daily limit raised while running") << qint64(1) << 0.0 << raiseLimit << false;
        QTest::newRow("budget switched off")
            << qint64(5) << 0.5 << settingsEdit.arg(QStringLiteral("'$.profiles[0].budget',0")) << true;
        QTest::newRow("settings removed") << qint64(1) << 0.0 << QStringLiteral("DELETE FROM settings;") << true;
        QTest::newRow("usage deleted") << qint64(1) << 0.0 << QStringLiteral("DELETE FROM usage;") << true;
        QTest::newRow("usage deleted while running") << qint64(5) << 0.5 << QStringLiteral("DELETE FROM usage;") << false;
        QTest::newRow("usage made to look given back")
            << qint64(1) << 0.0 << QStringLiteral("UPDATE usage SET cost=0,input=0,output=0;") << true;
        QTest::newRow("usage made cheaper") << qint64(5) << 0.5 << QStringLiteral("UPDATE usage SET cost=0;") << true;
        QTest::newRow("usage moved to another month")
            << qint64(1) << 0.5 << QStringLiteral("UPDATE usage SET day='2000-01-01';") << true;
        QTest::newRow("usage handed to another child")
            << qint64(1) << 0.0 << QStringLiteral("UPDATE usage SET child='OTHER';") << true;
        QTest::newRow("usage handed to another connection")
            << qint64(5) << 0.5 << QStringLiteral("UPDATE usage SET profile='OTHER';") << true;
        QTest::newRow("usage and seal deleted")
            << qint64(1) << 0.0 << QStringLiteral("DELETE FROM usage; DELETE FROM limitsSeal;") << true;
        QTest::newRow("usage deleted, seal table and its record dropped")
            << qint64(1) << 0.0
            << QStringLiteral("DELETE FROM usage; DROP TABLE limitsSeal; "
                              "DELETE FROM kivora_migrations WHERE name='ai-limits-seal';")
            << true;
        QTest::newRow("usage deleted, store made anew")
            << qint64(1) << 0.0
            << QStringLiteral("DELETE FROM usage; DROP TABLE limitsSeal; DELETE FROM kivora_migrations;") << true;
    }

    void attacksReadAsDamage()
    {
        QFETCH(qint64, dailyLimit);
        QFETCH(double, budget);
        QFETCH(QString, attack);
        QFETCH(bool, restart);
        LimitsFixture limits(dailyLimit, budget);
        QCOMPARE(limits.ask(), QString());
        QCOMPARE(limits.ask(), dailyLimit == 1 ? dailyRefusal : budgetRefusal);

        limits.sqlite(attack);
        if (restart)
            limits.fixture.reopen();
        QCOMPARE(limits.ask(), limitsDamage);
        // A question given back meanwhile does not seal the damage away.
        limits.fixture.workspace->store().refundUsage(limits.fixture.sql(QStringLiteral("SELECT id FROM usage LIMIT 1")));
        limits.fixture.reopen();
        QCOMPARE(limits.ask(), limitsDamage);
    }

    // The whole store removed: the keyring still records it as sealed, so the new, empty
    // store is damage and the parents' save is needed before the assistant is used again.
    void removedStoreIsDamage()
    {
        LimitsFixture limits(1, 0);
        QCOMPARE(limits.ask(), QString());
        limits.fixture.workspace.reset();
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(limits.fixture.path() + suffix);
        limits.fixture.reopen();
        QCOMPARE(limits.ask(), limitsDamage);
        QCOMPARE(failureOf(limits.fixture.workspace->send(QUuid::createUuid(), QStringLiteral("乐乐"), 3, std::nullopt,
                                                          QStringLiteral("q"), {}, [] { return true; })),
                 limitsDamage);
    }

    void parentsChangesKeepWorking()
    {
        LimitsFixture limits(1, 0.5);
        QCOMPARE(limits.ask(), QString());
        QCOMPARE(limits.ask(), dailyRefusal);
        limits.fixture.workspace->setUse(true, 3);
        limits.fixture.reopen();
        QCOMPARE(limits.ask(), budgetRefusal);
        AIConnection raised = limits.fixture.workspace->settings().profiles.first();
        const AIConnection before = raised;
        raised.budget = 2;
        limits.fixture.workspace->saveConnection(raised, std::nullopt, before);
        limits.fixture.reopen();
        QCOMPARE(limits.ask(), QString());
        QCOMPARE(limits.ask(), QString());
        QCOMPARE(limits.ask(), dailyRefusal);
        // A question given back is the child's again, also after a restart.
        limits.fixture.workspace->store().refundUsage(limits.fixture.sql(QStringLiteral("SELECT id FROM usage LIMIT 1")));
        limits.fixture.reopen();
        QCOMPARE(limits.ask(), QString());
        QCOMPARE(limits.ask(), dailyRefusal);
        limits.fixture.workspace->setUse(false, 3);
        limits.fixture.reopen();
        QCOMPARE(limits.ask(), useOff);
    }

    // The parents' save seals the settings and usage as they stand: the repair.
    void parentsSaveRepairsDamage()
    {
        LimitsFixture limits(2, 0);
        QCOMPARE(limits.ask(), QString());
        limits.sqlite(
            QStringLiteral("UPDATE settings SET data=CAST(json_set(CAST(data AS TEXT),'$.dailyLimit',1000) AS BLOB);"));
        limits.fixture.reopen();
        QCOMPARE(limits.ask(), limitsDamage);
        limits.fixture.workspace->setUse(true, 2);
        QCOMPARE(limits.ask(), QString());
        QCOMPARE(limits.ask(), dailyRefusal);
    }

    // On a new computer the wallet key comes along with the store: the seal holds there. A
    // store that meets another wallet key is damage, never a fresh start.
    void anotherComputer_data()
    {
        QTest::addColumn<bool>("walletKeyCarried");
        QTest::addColumn<QString>("answer");
        QTest::newRow("moved with the carried keys") << true << dailyRefusal;
        QTest::newRow("another wallet key") << false << limitsDamage;
    }

    void anotherComputer()
    {
        QFETCH(bool, walletKeyCarried);
        QFETCH(QString, answer);
        LimitsFixture limits(1, 0);
        QCOMPARE(limits.ask(), QString());
        limits.fixture.workspace.reset();

        Keychain::setSharedBackendForTesting(movedKeychain(walletKeyCarried));
        limits.fixture.reopen();
        QCOMPARE(limits.ask(), answer);
    }

    // A store written before its limits were sealed is sealed as found on its first opening.
    void storeFromBeforeTheSeal()
    {
        LimitsFixture limits(1, 0);
        QCOMPARE(limits.ask(), QString());
        limits.fixture.workspace.reset();
        limits.sqlite(QStringLiteral("DROP TABLE limitsSeal; DROP TABLE kivora_migrations;"));
        // A keyring that has no record of the store yet.
        Keychain::setSharedBackendForTesting(movedKeychain(true));
        limits.fixture.reopen();
        QCOMPARE(limits.ask(), dailyRefusal);
        QCOMPARE(limits.ask(QUuid::createUuid()), QString());
    }
};

KIVORA_REGISTER_TEST(AILimitsSealTest)
#include "AILimitsSealTest.moc"
