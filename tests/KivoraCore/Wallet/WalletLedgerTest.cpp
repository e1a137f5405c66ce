#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestRegistry.h"

#include <QFileInfo>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

const QString day10 = QStringLiteral("2024-03-10");

WalletEvent ledgerAward(const QString &id, qint64 stars = 3, const QString &day = day10)
{
    return ledgerEvent(id, Kind::typing, stars, noonOfMarch(day.right(2).toInt()), day);
}

GiftOrder order(const GiftItem &gift, GiftOrder::Status status)
{
    return {QUuid::createUuid(), gift, noonOfMarch(10), status, QString()};
}

} // namespace

class WalletLedgerTest : public QObject {
    Q_OBJECT

private slots:
    void appendingAnIDTwiceKeepsTheFirst()
    {
        LedgerStore ledger;
        ledger.append(ledgerAward("typing_round:A", 3));
        ledger.append(ledgerAward("typing_round:A", 7));
        QCOMPARE(ledger.events(), QList<WalletEvent>{ledgerAward("typing_round:A", 3)});
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardOutbox"), 1);
        QCOMPARE(ledger.count("SELECT count(*) FROM walletRecoveryCopy"), 1);
    }

    void damagedWalletTakesOnlyBookkeeping_data()
    {
        QTest::addColumn<qint64>("stars");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("nothing moved") << qint64(0) << qint64(0) << true;
        QTest::newRow("a ticket") << qint64(1) << qint64(0) << false;
        QTest::newRow("spent tickets") << qint64(-1) << qint64(0) << false;
        QTest::newRow("viewing seconds") << qint64(0) << qint64(60) << false;
    }

    void damagedWalletTakesOnlyBookkeeping()
    {
        QFETCH(qint64, stars);
        QFETCH(qint64, seconds);
        QFETCH(bool, accepted);
        LedgerStore ledger;
        ledger.write([](Database &database) {
            RewardState::markLocalWalletDamaged(true, RewardState::Key::localWalletDamaged, database);
        });
        const WalletEvent event = ledgerEvent("event", Kind::security, stars, noonOfMarch(10), day10, seconds);
        if (accepted)
            ledger.append(event);
        else
            QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, ledger.append(event));
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardEvent"), accepted ? 1 : 0);
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, ledger.events());
    }

    void eventsOfOneDayInAppendOrder()
    {
        LedgerStore ledger;
        ledger.append(ledgerAward("b", 1, day10));
        ledger.append(ledgerAward("x", 2, "2024-03-11"));
        ledger.append(ledgerAward("a", 3, day10));
        QCOMPARE(ledger.events(day10), (QList<WalletEvent>{ledgerAward("b", 1, day10), ledgerAward("a", 3, day10)}));
        QCOMPARE(ledger.events().size(), 3);
        QCOMPARE(ledger.events("2024-03-12"), QList<WalletEvent>());
    }

    void rowsThatFailTheirCheck_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<QString>("change");
        QTest::newRow("data changed") << true << "UPDATE rewardEvent SET data=CAST(replace(CAST(data AS TEXT), "
                                                 "'\"stars\":3', '\"stars\":30') AS BLOB)";
        QTest::newRow("day column moved") << true << "UPDATE rewardEvent SET day='2024-03-11'";
        QTest::newRow("id column changed") << true << "UPDATE rewardEvent SET id='other'";
        QTest::newRow("signature removed") << true << "UPDATE rewardEvent SET signature=NULL";
        QTest::newRow("undecodable data") << false << "UPDATE rewardEvent SET data=CAST('{}' AS BLOB)";
    }

    void rowsThatFailTheirCheck()
    {
        QFETCH(bool, withKey);
        QFETCH(QString, change);
        LedgerStore ledger(false, withKey ? std::optional(ledgerKey()) : std::nullopt);
        ledger.append(ledgerAward("typing_round:A"));
        ledger.file().executeOutsideStore(change);
        try {
            ledger.events();
            QFAIL("the ledger was read");
        } catch (const WalletIntegrityFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("心愿券账本校验失败，请家长核对账本。"));
        }
    }

    void localCheckMarksAFailingLedger()
    {
        LedgerStore ledger;
        ledger.append(ledgerAward("typing_round:A"));
        QVERIFY(ledger.write([](Database &database) { return WalletLedger::checkLocalWallet(database); }));
        ledger.file().executeOutsideStore("UPDATE rewardEvent SET day='2024-03-11'");
        // The rows under the last check's checkpoint are checked again after an opening.
        QVERIFY(!ledger.file().open(ledgerKey(), false, std::nullopt, true)->olderRowsChecked().result());
        QVERIFY(!ledger.write([](Database &database) { return WalletLedger::checkLocalWallet(database); }));
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardState WHERE key='localWalletDamaged' AND data=x'74727565'"),
                 1);
        // The mark alone answers from now on, even once the row is right again.
        ledger.file().executeOutsideStore("UPDATE rewardEvent SET day='2024-03-10'");
        QVERIFY(!ledger.store().isLocalWalletIntact());
    }

    void appliedRewardsWithoutPolicy()
    {
        LedgerStore ledger;
        ledger.write([](Database &database) { RewardState::remove(RewardState::Key::policy, database); });
        const AppliedRewards applied = ledger.write([](Database &database) { return WalletLedger::appliedRewards(database); });
        QCOMPARE(applied.rules, RewardRules());
        QCOMPARE(applied.revision, 0);
        QCOMPARE(applied.generation, 0);
        QVERIFY(!applied.appliedAt);
    }

    void appliedRewardsLayCatalogueAndLearningEditOverThePolicy()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules(), 3);
        LearningRewardSettings settings{"Europe/Berlin", 40, 15, 10, sampleLearningRewards()};
        ledger.write([&settings](Database &database) {
            RewardState::writeCatalog(sampleCatalog(), RewardState::Key::catalog, database);
            RewardState::writeLearningEdit({shanghaiRules().learningSettings(), settings},
                                           RewardState::Key::learningEdit, database);
        });
        const AppliedRewards applied = ledger.write([](Database &database) { return WalletLedger::appliedRewards(database); });
        RewardRules expected = shanghaiRules();
        expected.apply(sampleCatalog());
        expected.zone = "Europe/Berlin";
        expected.learningCap = 40;
        expected.typingCap = 15;
        expected.vocabularyCap = 10;
        expected.learningValues = sampleLearningRewards();
        QCOMPARE(applied.rules, expected);
        QCOMPARE(applied.generation, 3);
        QCOMPARE(applied.revision, 1);
    }

    void undecodablePolicyIsAnError()
    {
        LedgerStore ledger;
        ledger.write([](Database &database) { RewardState::writeData("{\"rules\":1}", RewardState::Key::policy, database); });
        QVERIFY_THROWS_EXCEPTION(DecodingError, ledger.store().appliedRules());
    }

    void savedAgainOrderMovesToTheEnd()
    {
        LedgerStore ledger;
        const GiftOrder first = order(sampleGift(), GiftOrder::Status::pending);
        GiftOrder second = order(sampleGift(), GiftOrder::Status::pending);
        const auto orders = ledger.write([&](Database &database) {
            WalletLedger::saveGiftOrder(first, database);
            WalletLedger::saveGiftOrder(second, database);
            GiftOrder delivered = first;
            delivered.status = GiftOrder::Status::delivered;
            WalletLedger::saveGiftOrder(delivered, database);
            return WalletLedger::giftOrders(database);
        });
        QCOMPARE(orders.size(), 2);
        QCOMPARE(orders.at(0), second);
        QCOMPARE(orders.at(1).id, first.id);
        QCOMPARE(orders.at(1).status, GiftOrder::Status::delivered);
        QCOMPARE(ledger.count(QStringLiteral("SELECT count(*) FROM giftOrder WHERE id='%1'")
                                  .arg(uuidText(first.id))),
                 1);
    }

    void remainingStock_data()
    {
        QTest::addColumn<QList<GiftOrder::Status>>("statuses");
        QTest::addColumn<qint64>("remaining");
        using S = GiftOrder::Status;
        QTest::newRow("none ordered") << QList<S>{} << qint64(3);
        QTest::newRow("returned orders give stock back") << QList<S>{S::pending, S::delivered, S::returned} << qint64(1);
        QTest::newRow("never below zero") << QList<S>{S::pending, S::pending, S::pending, S::pending} << qint64(0);
    }

    void remainingStock()
    {
        QFETCH(QList<GiftOrder::Status>, statuses);
        QFETCH(qint64, remaining);
        GiftItem gift = sampleGift();
        gift.stock = 3;
        GiftItem otherGift = gift;
        otherGift.id = QUuid::createUuid();
        QList<GiftOrder> orders{order(otherGift, GiftOrder::Status::pending)};
        for (const GiftOrder::Status status : statuses)
            orders.append(order(gift, status));
        QCOMPARE(gift.remainingStock(orders), remaining);
    }

    // A disk with no room left: the person reads that the disk is full and what to do, and
    // what was stored before stays.
    void fullDiskIsToldAsSuchAndLosesNothing()
    {
        TrainingFile file;
        auto store = file.open();
        store->write([](Database &database) {
            WalletLedger::append(ledgerEvent(QStringLiteral("typing_round:A"), WalletEvent::Kind::typing, 3,
                                             noonOfMarch(10), QStringLiteral("2024-03-10")),
                                 database);
        });
        std::optional<QString> failure;
        int appended = 0;
        {
            const test::FileSizeLimit noRoom{rlim_t(QFileInfo(file.path()).size())};
            for (; appended < 2000 && !failure; ++appended) {
                try {
                    store->write([appended](Database &database) {
                        WalletLedger::append(ledgerEvent(QStringLiteral("typing_round:F%1").arg(appended),
                                                         WalletEvent::Kind::typing, 1, noonOfMarch(11),
                                                         QStringLiteral("2024-03-11"), 0),
                                             database);
                    });
                } catch (const DatabaseError &error) {
                    failure = QString::fromUtf8(error.what());
                    QVERIFY2(error.isDiskFull(), qPrintable(error.detail()));
                }
            }
        }
        QVERIFY2(failure, "the size limit never stopped a write");
        QVERIFY2(failure->startsWith(QStringLiteral("磁盘空间不足，数据未能保存。请删除不需要的文件")), qPrintable(*failure));
        store.reset();
        const auto reopened = file.open();
        const QList<WalletEvent> events = reopened->read([](Database &database) { return WalletLedger::events(database); });
        QCOMPARE(events.size(), appended);
        QCOMPARE(events.constFirst().id, QStringLiteral("typing_round:A"));
    }
};

KIVORA_REGISTER_TEST(WalletLedgerTest)
#include "WalletLedgerTest.moc"
