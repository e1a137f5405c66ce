/*
 * Saves rule edits made on this computer into a real training database and checks what each save
 * leaves behind. Without a family policy the edit becomes the stored policy itself; in a family
 * wallet the policy stays as it was and the edit is held beside it, with appliedRules() giving the
 * two combined. The tests therefore look at the stored values and at the applied rules separately.
 * Refusals are recognised by their exact message, followed by a look at what is still stored.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

const QString staleLearning = QStringLiteral("学习奖励规则已变化，请重新打开后修改。");

/// What a save left in rewardState: the stored "policy" and "learningEdit" and "catalog".
struct StoredRules {
    std::optional<AppliedRewards> policy;
    std::optional<LearningRewardEdit> learningEdit;
    std::optional<RewardCatalog> catalog;
};

// Reads the three keys in one queue call, so the values belong to the same state. A key with
// nothing stored gives an empty optional, which is how the tests tell that no edit was held.
StoredRules storedRules(LedgerStore &ledger)
{
    return ledger.write([](Database &database) {
        using namespace RewardState;
        return StoredRules{readAppliedRewards(Key::policy, database), readLearningRewardEdit(Key::learningEdit, database),
                           readRewardCatalog(Key::catalog, database)};
    });
}

// Works on its own copy, so the caller can still pass the original as the opened settings. The
// edit touches a cap and an award; as the round award becomes 7 in each call, edits with 30 and 12
// differ in the cap alone.
LearningRewardSettings raised(LearningRewardSettings settings, qint64 vocabularyCap)
{
    settings.vocabularyCap = vocabularyCap;
    settings.awards.round = 7;
    return settings;
}

} // namespace

class LocalRuleEditTest : public QObject {
    Q_OBJECT

private slots:
    void localWalletWithoutPolicyStoresTheDefaultsWithTheNewSettings()
    {
        LedgerStore ledger;
        // With the policy gone, the save has no stored rules to build on and must start from the
        // defaults.
        ledger.write([](Database &database) { RewardState::remove(RewardState::Key::policy, database); });
        // Default rules carry no learning values; the editor shows the default values.
        const LearningRewardSettings opened = RewardRules().learningSettings();
        ledger.store().saveLearningEdit(opened, raised(opened, 30));

        const StoredRules stored = storedRules(ledger);
        QVERIFY(stored.policy && !stored.learningEdit);
        RewardRules expected;
        expected.vocabularyCap = 30;
        expected.learningValues = raised(opened, 30).awards;
        QCOMPARE(stored.policy->rules, expected);
        // A policy created by a local save starts at zero in both counters, unlike setRules(),
        // which writes revision 1.
        QCOMPARE(stored.policy->revision, 0);
        QCOMPARE(stored.policy->generation, 0);
        QCOMPARE(ledger.store().appliedRules(), expected);
    }

    void familyWalletKeepsItsRulesAndHoldsThePendingEdit()
    {
        LedgerStore ledger(true);
        ledger.setRules(shanghaiRules(), 3);
        const LearningRewardSettings family = shanghaiRules().learningSettings();
        ledger.store().saveLearningEdit(family, raised(family, 30));
        // A second save replaces the edit; its baseline is still the family's own settings.
        ledger.store().saveLearningEdit(raised(family, 30), raised(family, 12));

        const StoredRules stored = storedRules(ledger);
        QCOMPARE(stored.policy->rules, shanghaiRules());
        // The vocabulary cap goes from 20 to 30 to 12 over the two saves. The baseline keeps the
        // family's 20, the held settings say 12, and the 30 in between is gone.
        QCOMPARE(stored.learningEdit->baseline, family);
        QCOMPARE(stored.learningEdit->settings, raised(family, 12));
        QCOMPARE(ledger.store().appliedRules().learningSettings(), raised(family, 12));
    }

    void refusalsStoreNothing_data()
    {
        QTest::addColumn<bool>("staleEditor");
        QTest::addColumn<qint64>("vocabularyCap");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("family rules changed since the editor opened") << true << qint64(30) << staleLearning;
        QTest::newRow("cap beyond its limit") << false << qint64(1001)
                                              << QStringLiteral("请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。");
    }

    void refusalsStoreNothing()
    {
        QFETCH(bool, staleEditor);
        QFETCH(qint64, vocabularyCap);
        QFETCH(QString, refusal);
        LedgerStore ledger(true);
        ledger.setRules(shanghaiRules(), 3);
        // Read before the rules change, so in the stale row the editor still holds a vocabulary
        // cap of 20 while the stored policy moves on to 10 under generation 4.
        const LearningRewardSettings opened = ledger.store().appliedRules().learningSettings();
        if (staleEditor)
            ledger.setRules(shanghaiRules(60, 25, 10), 4);
        // Taken after that change: the refused save must leave the newer policy in place, not
        // bring back generation 3.
        const StoredRules before = storedRules(ledger);

        QCOMPARE(test::pairingFailureOf([&] { ledger.store().saveLearningEdit(opened, raised(opened, vocabularyCap)); }),
                 refusal);
        const StoredRules after = storedRules(ledger);
        QCOMPARE(after.policy->toJson(), before.policy->toJson());
        QVERIFY(!after.learningEdit);
    }

    void catalogueEditIsLaidOverThePolicy()
    {
        LedgerStore ledger(true);
        ledger.setRules(sampleRules(), 3);
        const RewardCatalog opened = ledger.store().appliedRules().catalog();
        RewardCatalog changed = opened;
        changed.starPrice = 5;
        changed.gifts.append(GiftItem::make(QStringLiteral("风筝"), 15, 1));
        ledger.store().saveCatalogEdit(RewardCatalogEdit::between(opened, changed));

        const StoredRules stored = storedRules(ledger);
        // The policy row is untouched by the catalogue edit, which lives under its own key and
        // takes precedence in appliedRules().
        QCOMPARE(stored.policy->rules, sampleRules());
        QCOMPARE(stored.catalog, std::optional(changed));
        QCOMPARE(ledger.store().appliedRules().catalog(), changed);
    }

    void staleCatalogueEditIsRefused()
    {
        LedgerStore ledger;
        // Both edits start from this one catalogue. Once the first has set the star price to 3,
        // the second finds neither the price it started from nor the 2 it wants, and is refused.
        const RewardCatalog opened = ledger.store().appliedRules().catalog();
        RewardCatalog elsewhere = opened;
        elsewhere.starPrice = 3;
        ledger.store().saveCatalogEdit(RewardCatalogEdit::between(opened, elsewhere));
        RewardCatalog mine = opened;
        mine.starPrice = 2;
        QCOMPARE(test::pairingFailureOf([&] { ledger.store().saveCatalogEdit(RewardCatalogEdit::between(opened, mine)); }),
                 QStringLiteral("家长设置已在另一端修改，请刷新后重新编辑。"));
        QCOMPARE(ledger.store().appliedRules().starPrice, 3);
    }
};

KIVORA_REGISTER_TEST(LocalRuleEditTest)
#include "LocalRuleEditTest.moc"
