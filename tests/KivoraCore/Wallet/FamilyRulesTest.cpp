/*
 * Feeds applyFamilyRules with rules, parent commands, a generation and a revision, and checks what
 * becomes of the events, the stored policy, the rules in force, the gift orders and the PIN
 * record. FamilyLedger starts at generation 2, revision 5: applying 2/5 again runs commands under
 * the same record, 2/6 brings newer rules, and 2/4 or 1/9 is stale. A command is traced to its
 * event through the event ID derived from its own ID. The policy record and the rules in force are
 * read separately, because changes made on this computer can set them apart.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;
using Action = RewardCommand::Action;

// One fixed moment, so that the dates of events can be compared exactly; its day in Shanghai is
// the "2024-03-13" expected below.
const Date appliedAt = shanghai("2024-03-13T15:00:00");

// Each call draws a new UUID, so two calls with equal arguments are two commands; a test that
// sends a command twice has to keep the object. What an action needs beyond amount and reason
// (orderID, catalogEdit, newPIN) starts empty and is set by the caller.
RewardCommand command(Action action, qint64 amount = 0, const QString &reason = QString())
{
    return {QUuid::createUuid(), action, amount, reason, std::nullopt, std::nullopt, std::nullopt};
}

// Takes nothing but the id from `order`, so the status the command meets is that of the order
// stored in the ledger.
RewardCommand settling(Action action, const GiftOrder &order, const QString &reason)
{
    RewardCommand settle = command(action, 0, reason);
    settle.orderID = order.id;
    return settle;
}

// The message is emptied so that one found later must come from the settling. Callers rely on
// repeated calls giving the same id: a command may name one copy while another is saved.
GiftOrder pendingOrder()
{
    GiftOrder order = sampleOrder();
    order.status = GiftOrder::Status::pending;
    order.message.clear();
    return order;
}

/// A family child's ledger with the family's rules of generation 2, revision 5 in force.
class FamilyLedger : public LedgerStore {
public:
    // Brings no commands and leaves no events, so the counts of events in the tests start from
    // zero.
    FamilyLedger() : LedgerStore(true) { apply(shanghaiRules(), {}, 2, 5); }

    // Drops the list of refusals that applyFamilyRules returns. A refused command then shows only
    // by its missing event, so tests that expect a refusal call refusalOf or the store itself.
    void apply(const RewardRules &rules, const QList<RewardCommand> &commands, qint64 generation, qint64 revision)
    {
        store().applyFamilyRules(rules, commands, generation, revision, appliedAt);
    }

    /// The sentence of the whole application's failure, else of the first refused command.
    QString refusalOf(const RewardRules &rules, const QList<RewardCommand> &commands, qint64 generation,
                      qint64 revision)
    {
        // A failure comes in two forms: an exception for the application as a whole, or a returned
        // list with a sentence for each refused command. After an exception the list is still
        // empty; without one, value(0) gives an empty string when nothing was refused, so an empty
        // result means that everything was accepted.
        QStringList refused;
        const QString thrown = test::pairingFailureOf(
            [&] { refused = store().applyFamilyRules(rules, commands, generation, revision, appliedAt); });
        return thrown.isEmpty() ? refused.value(0) : thrown;
    }

    // Reads the family's record as stored, while appliedRules() also reflects edits made on this
    // computer. The optional is dereferenced unchecked, so a policy row has to exist; the
    // constructor has written one.
    AppliedRewards policy()
    {
        return *write([](Database &database) { return RewardState::readAppliedRewards("policy", database); });
    }

    WalletEvent eventOf(const RewardCommand &command)
    {
        for (const WalletEvent &event : events()) {
            if (event.id == WalletEventID::parentCommand(command.id))
                return event;
        }
        // There is no event to return, and qFatal ends the whole test program, not just the slot.
        qFatal("the command left no event");
    }
};

} // namespace


// Refusals and notes are compared as whole sentences, so a change of wording in the wallet code
// has to be made here too.
class FamilyRulesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // QTest calls init before and cleanup after each row of each slot, even one that failed,
        // so a PIN saved by one test isn't met by the next.
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
    }

    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void sameRecordTwiceChangesNothing()
    {
        FamilyLedger ledger;
        const QList<RewardCommand> commands{command(Action::adjust, 3, "奖励"), command(Action::endViewing)};
        ledger.apply(shanghaiRules(40), commands, 2, 6);
        // Compared as serialized text, so a change in any field that toJson writes would show.
        const QByteArray policy = Json::serialize(ledger.policy().toJson());
        const QList<WalletEvent> events = ledger.events();
        // Same record and same command IDs, one hour later: had a command run again or an event
        // taken the new time, the comparison of the whole lists would fail.
        ledger.store().applyFamilyRules(shanghaiRules(40), commands, 2, 6, appliedAt.addingSeconds(3600));
        QCOMPARE(Json::serialize(ledger.policy().toJson()), policy);
        QCOMPARE(ledger.events(), events);
        // Ending the viewing leaves an event even though no viewing was started, hence two.
        QCOMPARE(events.size(), 2);
        const WalletEvent adjusted = ledger.eventOf(commands.at(0));
        // The 3 is the command's amount in stars, the 0 the seconds and the 2 the generation of
        // the rules; the last field ties the event to its command.
        QCOMPARE(adjusted, (WalletEvent{WalletEventID::parentCommand(commands.at(0).id), Kind::adjustment, appliedAt,
                                        "2024-03-13", 3, 0, "奖励", 2, commands.at(0).id}));
        QCOMPARE(ledger.eventOf(commands.at(1)).note, QStringLiteral("家长结束了观看"));
    }

    // Without a policy row the ledger counts as standing at generation 0, revision 0. An incoming
    // 0/0 is therefore the record already in force and not a newer one: its rules are neither
    // stored nor used, but its command still runs.
    void defaultsCountAsAppliedRulesOfGenerationZero()
    {
        LedgerStore ledger;
        ledger.write([](Database &database) { RewardState::remove(RewardState::Key::policy, database); });
        const RewardCommand adjust = command(Action::adjust, 2, "奖励");
        ledger.store().applyFamilyRules(shanghaiRules(), {adjust}, 0, 0, appliedAt);
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardState WHERE key='policy'"), 0);
        QCOMPARE(ledger.store().appliedRules(), RewardRules());
        QCOMPARE(ledger.events().size(), 1);
    }

    void staleAndInvalidRulesChangeNothing_data()
    {
        QTest::addColumn<qint64>("generation");
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<qint64>("starPrice");
        QTest::addColumn<QString>("refusal");
        // The generation is compared before the revision: 1/9 is older than 2/5 despite the higher
        // revision, and 2/4 is older within the same generation.
        QTest::newRow("older generation") << qint64(1) << qint64(9) << qint64(1)
                                          << QStringLiteral("这条家庭规则已经过期。");
        QTest::newRow("older revision") << qint64(2) << qint64(4) << qint64(1) << QStringLiteral("这条家庭规则已经过期。");
        // 3/0 isn't stale, as the higher generation outweighs the lower revision; the refusal
        // comes from the star price of 0.
        QTest::newRow("invalid rules") << qint64(3) << qint64(0) << qint64(0)
                                       << QStringLiteral("请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。");
    }

    void staleAndInvalidRulesChangeNothing()
    {
        QFETCH(qint64, generation);
        QFETCH(qint64, revision);
        QFETCH(qint64, starPrice);
        QFETCH(QString, refusal);
        FamilyLedger ledger;
        RewardRules rules = shanghaiRules();
        rules.starPrice = starPrice;
        // The command goes along to show that a failed application runs none of its commands: no
        // event may appear, and the revision has to stay 5.
        QCOMPARE(ledger.refusalOf(rules, {command(Action::endViewing)}, generation, revision), refusal);
        QCOMPARE(ledger.policy().revision, 5);
        QVERIFY(ledger.events().isEmpty());
    }

    void pendingLearningEdit_data()
    {
        QTest::addColumn<qint64>("generation");
        QTest::addColumn<qint64>("typingCap");
        QTest::addColumn<bool>("kept");
        // The starting rules have a typing cap of 25, so the first row changes no learning setting
        // and the local edit is kept. A cap of 26 drops it, and so does a new generation, even
        // with the same caps.
        QTest::newRow("higher revision, same learning settings") << qint64(2) << qint64(25) << true;
        QTest::newRow("higher revision, other caps") << qint64(2) << qint64(26) << false;
        QTest::newRow("new generation") << qint64(3) << qint64(25) << false;
    }

    void pendingLearningEdit()
    {
        QFETCH(qint64, generation);
        QFETCH(qint64, typingCap);
        QFETCH(bool, kept);
        FamilyLedger ledger;
        const LearningRewardSettings family = shanghaiRules().learningSettings();
        LearningRewardSettings local = family;
        // The family's learning cap is 60, so the value in force at the end tells whether the edit
        // survived: 45 if kept, 60 if dropped.
        local.learningCap = 45;
        ledger.store().saveLearningEdit(family, local);
        RewardRules incoming = shanghaiRules(60, typingCap);
        // The star price isn't a learning setting; changing it makes the incoming rules differ
        // from the old ones without touching the edit.
        incoming.starPrice = 2;
        ledger.apply(incoming, {}, generation, 6);
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardState WHERE key='learningEdit'"), kept ? 1 : 0);
        QCOMPARE(ledger.store().appliedRules().learningCap, kept ? 45 : 60);
    }

    // A three-way merge, seen from the starting price of 1. Both sides changed the price (3 here,
    // 2 from the family) and the family's 2 wins; only this computer changed bankMinutes, so 60
    // stays; only the family changed weekdayMinutes, so 45 arrives.
    void localCatalogueIsRebasedForgivingly()
    {
        FamilyLedger ledger;
        const RewardCatalog family = shanghaiRules().catalog();
        RewardCatalog local = family;
        local.starPrice = 3;
        local.bankMinutes = 60;
        ledger.store().saveCatalogEdit(RewardCatalogEdit::between(family, local));

        RewardRules incoming = shanghaiRules();
        incoming.starPrice = 2;
        incoming.weekdayMinutes = 45;
        ledger.apply(incoming, {}, 2, 6);
        const RewardRules inForce = ledger.store().appliedRules();
        QCOMPARE(inForce.starPrice, 2);
        QCOMPARE(inForce.bankMinutes, 60);
        QCOMPARE(inForce.weekdayMinutes, 45);
        // The family's record itself keeps its own bankMinutes; the local edit is held apart from
        // it.
        QCOMPARE(ledger.policy().rules.bankMinutes, shanghaiRules().bankMinutes);
    }

    void restoredCatalogueBaseIsTheRebaseBaseAndThenGone()
    {
        FamilyLedger ledger;
        // The base decides the result. Against a restored price of 4 the local catalogue changed
        // nothing and the family's 1 wins. Had the old policy's price of 1 served as the base, the
        // local 4 would have counted as this computer's change and stayed.
        RewardCatalog base = shanghaiRules().catalog();
        base.starPrice = 4;
        RewardCatalog local = base;
        local.bankMinutes = 60;
        ledger.write([&](Database &database) {
            RewardState::writeCatalog(base, RewardState::Key::restoredCatalogBase, database);
            RewardState::writeCatalog(local, RewardState::Key::catalog, database);
        });
        // The family's price 1 differs from the restored base: the family changed it.
        ledger.apply(shanghaiRules(), {}, 2, 6);
        QCOMPARE(ledger.store().appliedRules().starPrice, 1);
        QCOMPARE(ledger.store().appliedRules().bankMinutes, 60);
        // One application uses up the restored base.
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardState WHERE key='restoredCatalogBase'"), 0);
    }

    void localContinuousPauseOutlivesOlderRules_data()
    {
        QTest::addColumn<std::optional<qint64>>("incomingRevision");
        QTest::addColumn<bool>("storedStays");
        // The pause set here gets revision 1. Incoming rules without a pause revision, or with 0,
        // leave it standing; an equal or higher one replaces it, so a tie goes to the family.
        QTest::newRow("no pause revision") << std::optional<qint64>() << true;
        QTest::newRow("older pause revision") << std::optional<qint64>(0) << true;
        QTest::newRow("same pause revision") << std::optional<qint64>(1) << false;
        QTest::newRow("newer pause revision") << std::optional<qint64>(4) << false;
    }

    void localContinuousPauseOutlivesOlderRules()
    {
        QFETCH(std::optional<qint64>, incomingRevision);
        QFETCH(bool, storedStays);
        FamilyLedger ledger;
        ledger.store().setContinuousViewingPause(true, appliedAt);
        RewardRules incoming = shanghaiRules();
        incoming.pauseRevision = incomingRevision;
        ledger.apply(incoming, {}, 2, 6);
        // Read from the policy record, because the local pause is kept in that record and not
        // beside it as catalogue edits are.
        const RewardRules stored = ledger.policy().rules;
        QCOMPARE(stored.paused, storedStays);
        QCOMPARE(stored.pauseRevision, storedStays ? std::optional<qint64>(1) : incomingRevision);
    }

    void adjustmentLimits_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("accepted");
        // Both limits are inclusive: 10000 passes and 10001 doesn't, with the same bound for
        // deductions. A reason made up of white space alone counts as missing.
        QTest::newRow("largest reward") << qint64(10000) << "奖励" << true;
        QTest::newRow("largest deduction") << qint64(-10000) << "扣除" << true;
        QTest::newRow("zero") << qint64(0) << "奖励" << false;
        QTest::newRow("beyond the largest reward") << qint64(10001) << "奖励" << false;
        QTest::newRow("beyond the largest deduction") << qint64(-10001) << "扣除" << false;
        QTest::newRow("blank reason") << qint64(3) << "  \n " << false;
    }

    void adjustmentLimits()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, reason);
        QFETCH(bool, accepted);
        FamilyLedger ledger;
        // 2/5 is the record already in force, so the rules change nothing and the outcome depends
        // on the command alone.
        QCOMPARE(ledger.refusalOf(shanghaiRules(), {command(Action::adjust, amount, reason)}, 2, 5),
                 accepted ? QString() : QStringLiteral("请填写有效的心愿券张数和奖惩原因。"));
        QCOMPARE(ledger.events().size(), accepted ? 1 : 0);
    }

    void refusedCommandIsSkippedAloneAndRunsOnceLater()
    {
        FamilyLedger ledger;
        // The delivery names an order the ledger doesn't hold yet. It stands in the middle so that
        // a run that stopped at the first refusal would miss the third command.
        const QList<RewardCommand> commands{command(Action::adjust, 3, "奖励"),
                                            settling(Action::deliver, pendingOrder(), "送到了"),
                                            command(Action::endViewing)};
        QCOMPARE(ledger.store().applyFamilyRules(shanghaiRules(40), commands, 2, 6, appliedAt),
                 QStringList{QStringLiteral("礼品订单尚未恢复，请先核对备份。")});
        // The rules and the commands before and after the refused one are in force.
        QCOMPARE(ledger.events().size(), 2);
        QCOMPARE(ledger.policy().revision, 6);
        // The same record again: the refused command is tried again and refused again alone.
        QCOMPARE(ledger.store().applyFamilyRules(shanghaiRules(40), commands, 2, 6, appliedAt).size(), 1);
        QCOMPARE(ledger.events().size(), 2);
        // Once the order is back, the same record runs it, and every command stays done once.
        ledger.write([](Database &database) { WalletLedger::saveGiftOrder(pendingOrder(), database); });
        QCOMPARE(ledger.store().applyFamilyRules(shanghaiRules(40), commands, 2, 6, appliedAt), QStringList());
        ledger.apply(shanghaiRules(40), commands, 2, 6);
        // The last two applications add one event between them: the first delivers the order, and
        // the second finds nothing left to run.
        QCOMPARE(ledger.events().size(), 3);
    }

    void settlingGiftOrders_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<GiftOrder::Status>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qint64>("stars");
        QTest::addColumn<QString>("note");
        QTest::addColumn<GiftOrder::Status>("afterwards");
        using S = GiftOrder::Status;
        QTest::newRow("deliver a pending order") << Action::deliver << S::pending << "周末给你" << Kind::delivery
                                                 << qint64(0) << "拼图 · 已交付 周末给你" << S::delivered;
        QTest::newRow("refund a pending order") << Action::refund << S::pending << "缺货" << Kind::refund << qint64(30)
                                                << "拼图 · 已退回 缺货" << S::returned;
        // The note joins title, state and reason with spaces, so an empty reason leaves a space at
        // the end. A delivery may go without a reason; a refund may not.
        QTest::newRow("deliver without a reason") << Action::deliver << S::pending << "" << Kind::delivery << qint64(0)
                                                  << "拼图 · 已交付 " << S::delivered;
        // An order settled earlier keeps its outcome. The late command still leaves an event, of
        // kind delivery and with 0 stars even for a refund, so it counts as done and gives no
        // stars back.
        QTest::newRow("refund an order delivered earlier") << Action::refund << S::delivered << "缺货" << Kind::delivery
                                                           << qint64(0) << "拼图 · 已处理，保留已交付" << S::delivered;
        QTest::newRow("deliver an order returned earlier") << Action::deliver << S::returned << "好" << Kind::delivery
                                                           << qint64(0) << "拼图 · 已处理，保留已退回" << S::returned;
    }

    void settlingGiftOrders()
    {
        QFETCH(Action, action);
        QFETCH(GiftOrder::Status, status);
        QFETCH(QString, reason);
        QFETCH(Kind, kind);
        QFETCH(qint64, stars);
        QFETCH(QString, note);
        QFETCH(GiftOrder::Status, afterwards);
        FamilyLedger ledger;
        GiftOrder order = pendingOrder();
        order.status = status;
        ledger.write([&order](Database &database) { WalletLedger::saveGiftOrder(order, database); });
        const RewardCommand settle = settling(action, order, reason);
        ledger.apply(shanghaiRules(), {settle}, 2, 5);
        const WalletEvent event = ledger.eventOf(settle);
        QCOMPARE(event.kind, kind);
        QCOMPARE(event.stars, stars);
        QCOMPARE(event.note, note);
        const GiftOrder stored = ledger.write([](Database &database) { return WalletLedger::giftOrders(database); }).at(0);
        QCOMPARE(stored.status, afterwards);
        // The reason becomes the order's message only if this command settled the order; otherwise
        // the message stays as empty as it was saved.
        QCOMPARE(stored.message, status == GiftOrder::Status::pending ? reason : QString());
    }

    void refundOfAPendingOrderNeedsAReason()
    {
        FamilyLedger ledger;
        ledger.write([](Database &database) { WalletLedger::saveGiftOrder(pendingOrder(), database); });
        // A single space is no reason: blank text is refused just as an empty one would be.
        QCOMPARE(ledger.refusalOf(shanghaiRules(), {settling(Action::refund, pendingOrder(), " ")}, 2, 5),
                 QStringLiteral("请填写退回原因。"));
    }

    void catalogueCommands_data()
    {
        QTest::addColumn<qint64>("phonePrice");
        QTest::addColumn<bool>("changesGames");
        QTest::addColumn<QString>("note");
        QTest::addColumn<qint64>("priceAfterwards");
        // phonePrice is the price the parent's edit starts from. Starting from 1, the family's
        // own, the edit to 2 goes through. Starting from 5 while 3 is in force here, it conflicts,
        // and the 3 stays.
        QTest::newRow("gifts and viewing") << qint64(1) << false << "家长已更新礼品与观看设置" << qint64(2);
        QTest::newRow("game prizes") << qint64(1) << true << "家长已更新小游戏奖励" << qint64(2);
        QTest::newRow("conflict with this computer's change")
            << qint64(5) << false << "家长设置已在另一端修改，请刷新后重新编辑。" << qint64(3);
    }

    void catalogueCommands()
    {
        QFETCH(qint64, phonePrice);
        QFETCH(bool, changesGames);
        QFETCH(QString, note);
        QFETCH(qint64, priceAfterwards);
        FamilyLedger ledger;
        // Only the conflict row needs a local edit, so that the price in force differs from the
        // one the command expects.
        if (phonePrice != 1) {
            RewardCatalog here = shanghaiRules().catalog();
            here.starPrice = 3;
            ledger.store().saveCatalogEdit(RewardCatalogEdit::between(shanghaiRules().catalog(), here));
        }
        RewardCatalog before = shanghaiRules().catalog();
        before.starPrice = phonePrice;
        RewardCatalog after = before;
        after.starPrice = 2;
        // A change of the game prizes selects the other note, though the price changes in the same
        // edit.
        if (changesGames)
            after.gameRewards = GameRewards{8, {}};
        RewardCommand edit = command(Action::editCatalog);
        edit.catalogEdit = RewardCatalogEdit{before, after};
        ledger.apply(shanghaiRules(), {edit}, 2, 5);
        // The conflict leaves a catalogue event as well: it is consumed with a note, not refused
        // and tried again.
        QCOMPARE(ledger.eventOf(edit).kind, Kind::catalog);
        QCOMPARE(ledger.eventOf(edit).note, note);
        QCOMPARE(ledger.store().appliedRules().starPrice, priceAfterwards);

        // Without an edit, by contrast, the command itself is refused.
        RewardCommand incomplete = command(Action::editCatalog);
        QCOMPARE(ledger.refusalOf(shanghaiRules(), {incomplete}, 2, 5), QStringLiteral("礼品目录变更不完整。"));
    }

    void retiredActionIsConsumedAsHistory()
    {
        FamilyLedger ledger;
        // Neither the amount 7 nor the reason reaches the event, which has 0 stars and a fixed
        // note; the command is used up without touching the balance.
        const RewardCommand retired = command(Action::retiredRestore, 7, "旧");
        ledger.apply(shanghaiRules(), {retired}, 2, 5);
        const WalletEvent event = ledger.eventOf(retired);
        QCOMPARE(event.kind, Kind::historicalReview);
        QCOMPARE(event.stars, 0);
        QCOMPARE(event.note, QStringLiteral("历史记录"));
    }

    void parentPINResetRunsOnceThroughThePINRecord()
    {
        FamilyLedger ledger;
        LocalPIN record;
        record.verifier = PINVerifier::make(QStringLiteral("1234"));
        record.save();
        RewardCommand reset = command(Action::resetMacPIN);
        // The refusal doesn't use up the command: the same ID runs below once it has a new PIN.
        QCOMPARE(ledger.refusalOf(shanghaiRules(), {reset}, 2, 5), QStringLiteral("指令缺少新的家长 PIN。"));
        reset.newPIN = PINVerifier::make(QStringLiteral("4321"));
        ledger.apply(shanghaiRules(), {reset}, 2, 5);
        // Sent twice, the command still leaves one event.
        ledger.apply(shanghaiRules(), {reset}, 2, 5);
        const LocalPIN stored = LocalPIN::load();
        QCOMPARE(stored.verifier, reset.newPIN);
        // The PIN record keeps the ID of the reset next to the new verifier, so the record itself
        // tells which command was carried out last.
        QCOMPARE(stored.lastResetCommand, std::optional(reset.id));
        QCOMPARE(ledger.eventOf(reset).note, QStringLiteral("家长已重置本机退出 PIN"));
        QCOMPARE(ledger.events().size(), 1);
    }
};

KIVORA_REGISTER_TEST(FamilyRulesTest)
#include "FamilyRulesTest.moc"
