#include "KivoraCore/Wallet/RuleSeal.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <functional>

// The parent's rules kept in the child's database, against someone with the stock sqlite3
// tool: a pause lifted, caps raised, rules removed or added, the rules' seal removed.

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

const QString ruleOwner = QStringLiteral("A.sqlite");

/// Caps of 10 tickets and the continuous pause on, as a parent set them at this computer.
void setStrictRules(TrainingStore &store)
{
    store.write([](Database &database) {
        RewardState::write(AppliedRewards{shanghaiRules(10, 10, 10), 1, 0, std::nullopt}, RewardState::Key::policy,
                           database);
    });
    store.setContinuousViewingPause(true, wednesdayAfternoon());
}

QString replacedInPolicy(const char *from, const char *to)
{
    return QStringLiteral("UPDATE rewardState SET data=CAST(replace(CAST(data AS TEXT),'%1','%2') AS BLOB) "
                          "WHERE key='policy';\n")
        .arg(QLatin1String(from), QLatin1String(to));
}

qint64 awardOnWednesday(TrainingStore &store, const QString &id, int daysLater = 0)
{
    const Date date = wednesdayAfternoon().addingSeconds(86400.0 * daysLater);
    return store.write([&id, date](Database &database) {
        return WalletLedger::grantLearningReward(id, Kind::typing, 40, date, std::nullopt, database);
    });
}

/// The "script" column: what a child's sqlite3 session does to the rules.
void addRuleEdits()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("continuous pause lifted") << replacedInPolicy("\"paused\":true", "\"paused\":false");
    QTest::newRow("caps raised") << replacedInPolicy("\"learningCap\":10", "\"learningCap\":1440")
            + replacedInPolicy("\"typingCap\":10", "\"typingCap\":1440");
    QTest::newRow("viewing minutes raised") << replacedInPolicy("\"weekdayMinutes\":", "\"weekdayMinutes\":1440,\"x\":");
    QTest::newRow("rules removed, the defaults in force")
        << QStringLiteral("DELETE FROM rewardState WHERE key='policy';");
    QTest::newRow("rules that do not decode")
        << QStringLiteral("UPDATE rewardState SET data='not json' WHERE key='policy';");
    QTest::newRow("a catalogue added") << QStringLiteral("INSERT INTO rewardState VALUES ('catalog','{}');");
    QTest::newRow("the seal removed") << QStringLiteral("DELETE FROM rewardState WHERE key='rulesSeal';");
}

/// The next day's award on a store that paid an award under strict rules and then saw `edit`.
qint64 awardAfterAnEdit(const std::function<void(const TrainingFile &file, TrainingStore &store)> &edit)
{
    TrainingFile file;
    KeyringRecords keyring;
    const auto store = keyring.open(file, ruleOwner);
    setStrictRules(*store);
    if (awardOnWednesday(*store, QStringLiteral("typing_round:A")) != 10)
        return -1;
    edit(file, *store);
    return awardOnWednesday(*store, QStringLiteral("typing_round:B"), 1);
}

bool opensWithIntactRules(KeyringRecords &keyring, const TrainingFile &file)
{
    try {
        keyring.open(file, ruleOwner);
        return true;
    } catch (const WalletIntegrityFailure &) {
        return false;
    }
}

} // namespace

class RuleTamperingTest : public QObject {
    Q_OBJECT

private slots:
    void editedRulesAreDamage_data()
    {
        addRuleEdits();
        // Found at the next opening: the seal's record is made again, and on a ledger the
        // keyring records the seal is then marked broken.
        QTest::newRow("pause lifted, the seal and its record removed")
            << replacedInPolicy("\"paused\":true", "\"paused\":false")
                + QStringLiteral("DELETE FROM rewardState WHERE key='rulesSeal';\n"
                                 "DELETE FROM kivora_migrations WHERE name='wallet-rules-seal';");
    }
    void editedRulesAreDamage()
    {
        QFETCH(QString, script);
        TrainingFile file;
        KeyringRecords keyring;
        setStrictRules(*keyring.open(file, ruleOwner));
        QVERIFY(opensWithIntactRules(keyring, file));
        runSqliteScript(file, script);

        QVERIFY(!opensWithIntactRules(keyring, file));
        const auto store = keyring.open(file, ruleOwner, true);
        QVERIFY(!store->isLocalWalletIntact());
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, store->appliedRules());
        QCOMPARE(awardOnWednesday(*store, QStringLiteral("typing_round:A")), 0);
    }

    // Awards remember the rules they found intact: an edit made while the same store stays
    // open still refuses the next award, and without one the next day's award is paid.
    void anEditAfterAnAwardRefusesTheNext_data()
    {
        addRuleEdits();
        QTest::newRow("nothing edited") << QString();
    }

    void anEditAfterAnAwardRefusesTheNext()
    {
        QFETCH(QString, script);
        QCOMPARE(awardAfterAnEdit([&script](const TrainingFile &file, TrainingStore &) {
                     if (!script.isEmpty())
                         runSqliteScript(file, script);
                 }),
                 script.isEmpty() ? 10 : 0);
    }

    // The same edits made through the store's own connection, outside the wallet's writers.
    void anEditOnTheStoresOwnConnectionRefusesTheNextAward_data() { addRuleEdits(); }
    void anEditOnTheStoresOwnConnectionRefusesTheNextAward()
    {
        QFETCH(QString, script);
        QCOMPARE(awardAfterAnEdit([&script](const TrainingFile &, TrainingStore &store) {
                     store.write([&script](Database &database) { database.executeScript(script); });
                 }),
                 0);
    }

    // The next opening would mark the seal broken (the keyring records this ledger): the
    // open store judges the rules so at once, before that opening.
    void theSealRemovedWithItsRecordRefusesAwardsAtOnce()
    {
        TrainingFile file;
        KeyringRecords keyring;
        auto store = keyring.open(file, ruleOwner);
        setStrictRules(*store);
        QCOMPARE(awardOnWednesday(*store, QStringLiteral("typing_round:A")), 10);
        runSqliteScript(file, replacedInPolicy("\"learningCap\":10", "\"learningCap\":1440")
                               + QStringLiteral("DELETE FROM rewardState WHERE key='rulesSeal';\n"
                                                "DELETE FROM kivora_migrations WHERE name='wallet-rules-seal';"));

        QCOMPARE(awardOnWednesday(*store, QStringLiteral("typing_round:B"), 1), 0);
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, store->appliedRules());
        QVERIFY(!store->isLocalWalletIntact());
        QCOMPARE(awardOnWednesday(*store, QStringLiteral("typing_round:C"), 2), 0);

        // The parent's repair works at once, and the next opening finds it done.
        store->recoverLocalWallet(shanghai("2024-03-15T20:00:00"));
        QVERIFY(store->isLocalWalletIntact());
        QCOMPARE(store->appliedRules(), RewardRules());
        store.reset();
        QVERIFY(opensWithIntactRules(keyring, file));
    }

    // As the next opening finds them, without the repair.
    void theSealRemovedWithItsRecordIsDamageAtTheNextOpening()
    {
        TrainingFile file;
        KeyringRecords keyring;
        {
            const auto store = keyring.open(file, ruleOwner);
            setStrictRules(*store);
            runSqliteScript(file, QStringLiteral("DELETE FROM rewardState WHERE key='rulesSeal';\n"
                                              "DELETE FROM kivora_migrations WHERE name='wallet-rules-seal';"));
            QCOMPARE(awardOnWednesday(*store, QStringLiteral("typing_round:A")), 0);
        }
        QVERIFY(!opensWithIntactRules(keyring, file));
    }

    void anEditWhileTheProgramRunsIsNeverSealedByALaterChange()
    {
        TrainingFile file;
        KeyringRecords keyring;
        const auto store = keyring.open(file, ruleOwner);
        setStrictRules(*store);
        runSqliteScript(file, replacedInPolicy("\"learningCap\":10", "\"learningCap\":1440"));

        QCOMPARE(awardOnWednesday(*store, QStringLiteral("typing_round:A")), 0);
        // The wallet's own writes of the rules leave the damage as they found it.
        store->write([](Database &database) {
            RewardState::writeString(QStringLiteral("2024-03-01"), RewardState::Key::clockFrozen, database);
        });
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, store->appliedRules());
        QVERIFY(!store->read([](Database &database) { return RuleSeal::isIntact(database); }));
    }

    void theParentsOwnChangesStaySealed()
    {
        TrainingFile file;
        KeyringRecords keyring;
        {
            const auto store = keyring.open(file, ruleOwner);
            setStrictRules(*store);
            store->setContinuousViewingPause(false, wednesdayAfternoon());
            store->write([](Database &database) { RewardState::remove(RewardState::Key::catalog, database); });
        }
        const auto store = keyring.open(file, ruleOwner, true);
        QVERIFY(store->isLocalWalletIntact());
        QCOMPARE(store->appliedRules().learningCap, 10);
        QVERIFY(!store->appliedRules().paused);
        QCOMPARE(awardOnWednesday(*store, QStringLiteral("typing_round:A")), 10);
    }

    void recoverySetsEditedRulesAsideAndStartsFromTheDefaults()
    {
        TrainingFile file;
        KeyringRecords keyring;
        {
            const auto store = keyring.open(file, ruleOwner);
            setStrictRules(*store);
            QCOMPARE(awardOnWednesday(*store, QStringLiteral("typing_round:A")), 10);
        }
        runSqliteScript(file, replacedInPolicy("\"paused\":true", "\"paused\":false"));
        const auto store = keyring.open(file, ruleOwner, true);
        QVERIFY(!store->isLocalWalletIntact());

        store->recoverLocalWallet(shanghai("2024-03-13T20:00:00"));
        QVERIFY(store->isLocalWalletIntact());
        QCOMPARE(store->appliedRules(), RewardRules());
        const QList<WalletEvent> events = store->read([](Database &database) { return WalletLedger::events(database); });
        QCOMPARE(events.constLast().note, QStringLiteral("家长在本机恢复账本，修复 0 条，隔离 1 条。"));
        QCOMPARE(store->read([](Database &database) {
            return database.fetchScalar<QString>(QStringLiteral("SELECT id FROM walletQuarantine"));
        }),
                 QStringLiteral("rewardState:policy"));
        // The tickets earned under the parent's rules stay.
        qint64 balance = 0;
        for (const WalletEvent &event : events)
            balance += event.stars;
        QCOMPARE(balance, 10);
    }
};

KIVORA_REGISTER_TEST(RuleTamperingTest)
#include "RuleTamperingTest.moc"
