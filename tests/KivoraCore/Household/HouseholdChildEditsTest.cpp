// A parent's edits of a child and a computer's receipts folded into it.
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/ChildEdit.h"
#include "KivoraCore/Household/DeviceReceipt.h"
#include "KivoraCore/Household/HouseholdChild.h"
#include "tests/KivoraCore/Household/HouseholdSamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <limits>

using namespace kivora;
using kivora::test::pairingFailureOf;
using namespace kivora::testing;

namespace {

// Runs parents' edits and computers' receipts through the two forms of HouseholdChild::apply and
// checks what each one changes. An edit comes with the revision the parent saw and the household's
// computers, and throws KivoraError when refused. A receipt comes with its generation, an optional
// released revision and a tag, and returns false when it does not count. Tests start from
// childOnA, at revision 5, generation 2 and tag-1, so later calls in a test must pass the numbers
// that earlier ones left behind.
const QUuid computerA = uuid("A1A1A1A1-0000-4000-8000-000000000001");
const QUuid computerB = uuid("B2B2B2B2-0000-4000-8000-000000000002");
const QSet<QUuid> householdComputers{computerA, computerB};

/// A child on computer A whose receipt has been applied; default rules, nothing waiting.
HouseholdChild childOnA()
{
    // A new child starts with default rules stored. They are cleared below so that a test can see
    // whether an edit or receipt had to create them.
    HouseholdChild child;
    child.id = uuid("6F9619FF-8B86-4011-B42D-00C04FC964FF");
    child.name = QStringLiteral("小明");
    child.device = computerA;
    child.generation = 2;
    child.revision = 5;
    child.lastReport = QStringLiteral("tag-1");
    child.rewardRules.reset();
    return child;
}

RewardCommand rewardCommand(RewardCommand::Action action)
{
    // The amount and reason are valid for an adjustment, so a refused case has to spoil just the
    // part it is about. Each call makes a new id, which keeps two commands distinct.
    RewardCommand made;
    made.id = QUuid::createUuid();
    made.action = action;
    made.amount = 5;
    made.reason = QStringLiteral("整理房间");
    return made;
}

HouseholdChild withPendingOrder(HouseholdChild child)
{
    // The child is taken by value, so the caller's copy keeps its old overview. The status has to
    // be changed because the order in sampleOverview is not pending and could not be delivered.
    RewardOverview overview = sampleOverview();
    overview.orders.first().status = GiftOrder::Status::pending;
    child.rewardOverview = overview;
    return child;
}

/// A refused case: the child as set up and the edit.
std::pair<HouseholdChild, ChildEdit> refusedCase(const QString &name)
{
    using A = RewardCommand::Action;
    // Each branch returns at its match, except the unpair cases at the end, which only change the
    // child and share the last return. A name that matches no branch therefore also ends as an
    // unpair.
    HouseholdChild child = childOnA();
    const QUuid elsewhere = QUuid::createUuid();
    if (name == "assign outside the household")
        return {child, ChildEdit::assign(elsewhere)};
    if (name == "assign during a hand-over") {
        // A set destination means a hand-over is waiting. Another assignment is refused until
        // then, even to the computer already chosen.
        child.destination = computerB;
        return {child, ChildEdit::assign(computerB)};
    }
    if (name == "assign just after a move") {
        child.previousDevice = computerB;
        return {child, ChildEdit::assign(computerB)};
    }
    if (name == "recover to the same computer")
        return {child, ChildEdit::recoverLost(computerA)};
    if (name == "recover without a report") {
        // Another computer takes over from the last cloud report, so a child without lastReport
        // has nothing to continue from.
        child.lastReport.reset();
        return {child, ChildEdit::recoverLost(computerB)};
    }
    if (name == "recover outside the household")
        return {child, ChildEdit::recoverLost(elsewhere)};
    if (name == "recover an unassigned child") {
        child.device.reset();
        return {child, ChildEdit::recoverLost(computerB)};
    }
    // The ideographic space (U+3000) counts as white space too, so nothing is left of the name
    // once it is trimmed.
    if (name == "blank name")
        return {child, ChildEdit::rename(QStringLiteral(" \u3000\n"))};
    if (name == "grade 0")
        return {child, ChildEdit::learning({0, std::nullopt, std::nullopt})};
    if (name == "grade 7")
        return {child, ChildEdit::learning({7, std::nullopt, std::nullopt})};
    if (name == "invalid rules") {
        RewardRules rules;
        rules.opens = 2000;
        return {child, ChildEdit::rewards(rules)};
    }
    if (name == "command while unassigned") {
        child.device.reset();
        return {child, ChildEdit::command(rewardCommand(A::adjust))};
    }
    if (name == "command during a hand-over") {
        child.destination = computerB;
        return {child, ChildEdit::command(rewardCommand(A::adjust))};
    }
    // The very same command, id included, is sent while it still waits; it must not be queued
    // twice.
    if (name == "command already waiting") {
        const RewardCommand waiting = rewardCommand(A::endViewing);
        child.commands = QList<RewardCommand>{waiting};
        return {child, ChildEdit::command(waiting)};
    }
    if (name == "catalogue edit missing")
        return {child, ChildEdit::command(rewardCommand(A::editCatalog))};
    if (name == "catalogue edit in conflict") {
        RewardCommand edit = rewardCommand(A::editCatalog);
        RewardCatalog before = RewardRules().catalog();
        // The edit claims to start from a star price of 7, which is not what the child's catalogue
        // holds. Refusing it keeps a parent from overwriting a change they have not seen.
        before.starPrice = 7;
        RewardCatalog after = before;
        after.starPrice = 9;
        edit.catalogEdit = RewardCatalogEdit{before, after};
        return {child, ChildEdit::command(edit)};
    }
    RewardCommand deliver = rewardCommand(A::deliver);
    deliver.orderID = sampleOrder().id;
    if (name == "deliver without an overview")
        return {child, ChildEdit::command(deliver)};
    if (name == "deliver without an order id")
        return {withPendingOrder(child), ChildEdit::command(rewardCommand(A::deliver))};
    // The order is in the overview but not pending, as withPendingOrder is not used here.
    if (name == "deliver an order that is done") {
        child.rewardOverview = sampleOverview();
        return {child, ChildEdit::command(deliver)};
    }
    // The order is still pending in the overview, but a waiting deliver command has already
    // claimed it. Queuing a refund for the same order id would settle it twice.
    if (name == "refund an order another command delivers") {
        child = withPendingOrder(child);
        child.commands = QList<RewardCommand>{deliver};
        RewardCommand refund = rewardCommand(A::refund);
        refund.orderID = deliver.orderID;
        return {child, ChildEdit::command(refund)};
    }
    RewardCommand adjust = rewardCommand(A::adjust);
    if (name == "adjust without a reason") {
        adjust.reason = QStringLiteral("  ");
        return {child, ChildEdit::command(adjust)};
    }
    // The limit is 10000 either way, so 10001 is the first amount refused. The smallest qint64 has
    // no positive counterpart, so a range check that negates it would overflow; it must be refused
    // like the others.
    for (qint64 amount : {qint64(0), qint64(10001), qint64(-10001), std::numeric_limits<qint64>::min(),
                          std::numeric_limits<qint64>::max()}) {
        if (name == QStringLiteral("adjust by %1").arg(amount)) {
            adjust.amount = amount;
            return {child, ChildEdit::command(adjust)};
        }
    }
    if (name == "PIN reset without a whole verifier") {
        RewardCommand reset = rewardCommand(A::resetMacPIN);
        // A verifier is present, so the refusal rests on its parts, of 16 and 31 bytes, and not on
        // a missing value.
        reset.newPIN = PINVerifier{QByteArray(16, 's'), QByteArray(31, 'd')};
        return {child, ChildEdit::command(reset)};
    }
    // For an unpair the edit itself carries nothing that could be wrong; the child's state
    // decides. It needs a report, a computer and no previousDevice.
    if (name == "unpair without a report")
        child.lastReport.reset();
    if (name == "unpair just after a move")
        child.previousDevice = computerB;
    if (name == "unpair an unassigned child")
        child.device.reset();
    return {child, ChildEdit::unpair()};
}

DeviceReceipt receiptFor(const HouseholdChild &child)
{
    // The receipt carries the child's current reset token, which is what lets its hasPIN count.
    // The other members keep their defaults, so applying it also clears what an earlier receipt
    // reported.
    DeviceReceipt receipt;
    receipt.reset = child.reset;
    receipt.hasPIN = true;
    return receipt;
}

} // namespace

class HouseholdChildEditsTest : public QObject {
    Q_OBJECT

private slots:
    void staleRevisionIsRefusedEvenForANoOp()
    {
        // There is no transfer to cancel, so the edit would have no effect, yet revision 4 against
        // 5 is refused all the same.
        HouseholdChild child = childOnA();
        QCOMPARE(pairingFailureOf([&] { child.apply(ChildEdit::cancelTransfer(), 4, householdComputers); }),
                 QStringLiteral("另一位家长已更新设置，请刷新后重新确认。"));
        QCOMPARE(child.revision, 5);
    }

    void refusedEditsChangeNothing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // The setup text is both the row's name and the key that refusedCase compares, so a case
        // must be renamed in both functions. The amounts in the "adjust by" rows have to match
        // digit for digit.
        const auto row = [](const char *setup, const char *message) {
            QTest::newRow(setup) << QString::fromUtf8(setup) << QString::fromUtf8(message);
        };
        for (const char *setup : {"assign outside the household", "assign during a hand-over", "assign just after a move"})
            row(setup, "请刷新设备分配。");
        for (const char *setup : {"recover to the same computer", "recover without a report",
                                  "recover outside the household", "recover an unassigned child"})
            row(setup, "没有可接续的云端备份，或目标设备无效。");
        row("blank name", "请填写孩子昵称。");
        row("grade 0", "请选择小学一年级至六年级。");
        row("grade 7", "请选择小学一年级至六年级。");
        row("invalid rules", "请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。");
        for (const char *setup : {"command while unassigned", "command during a hand-over", "command already waiting"})
            row(setup, "请核对当前设备。");
        row("catalogue edit missing", "礼品目录变更不完整。");
        row("catalogue edit in conflict", "家长设置已在另一端修改，请刷新后重新编辑。");
        for (const char *setup : {"deliver without an overview", "deliver without an order id", "deliver an order that is done",
                                  "refund an order another command delivers"})
            row(setup, "订单已经处理，请刷新。");
        row("adjust without a reason", "请填写原因。");
        for (const char *setup : {"adjust by 0", "adjust by 10001", "adjust by -10001", "adjust by -9223372036854775808",
                                  "adjust by 9223372036854775807"})
            row(setup, "奖惩的心愿券张数无效。");
        row("PIN reset without a whole verifier", "新 PIN 数据不完整。");
        for (const char *setup : {"unpair without a report", "unpair just after a move", "unpair an unassigned child"})
            row(setup, "请先等待电脑的完整备份。");
    }

    void refusedEditsChangeNothing()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        auto [child, edit] = refusedCase(setup);
        // The whole child is compared as JSON before and after, so a refused edit may leave no
        // trace, not even a raised revision.
        const QJsonValue before = child.toJson();
        try {
            // The child's own revision is passed, so the stale check cannot be what refuses the
            // edit.
            child.apply(edit, child.revision, householdComputers);
            QFAIL("the edit was taken");
        } catch (const KivoraError &failure) {
            QCOMPARE(failure.message(), message);
        }
        QCOMPARE(child.toJson(), before);
    }

    void viewingPause()
    {
        HouseholdChild child = childOnA();
        child.apply(ChildEdit::viewingPaused(true), 5, householdComputers);
        // The child had no stored rules, so the pause has to create them before it can set paused
        // and pauseRevision. The child's own viewingPaused stays unset.
        QVERIFY(child.rewardRules->paused);
        QCOMPARE(child.rewardRules->pauseRevision, 1);
        QCOMPARE(child.revision, 6);
        QVERIFY(!child.viewingPaused);
        // Already paused: nothing changes, not even the revision.
        child.apply(ChildEdit::viewingPaused(true), 6, householdComputers);
        QCOMPARE(child.revision, 6);
    }

    void renameKeepsTheTrimmedName()
    {
        HouseholdChild child = childOnA();
        child.apply(ChildEdit::rename(QStringLiteral("  小红\n")), 5, householdComputers);
        QCOMPARE(child.name, QStringLiteral("小红"));
        QCOMPARE(child.revision, 6);
    }

    void learningCountsGradeAndChoiceChanges()
    {
        HouseholdChild child = childOnA();
        // A child without learning settings counts as grade 1, so choosing grade 1 starts no
        // gradeRevision, though the child's revision still goes from 5 to 6.
        child.apply(ChildEdit::learning({1, std::nullopt, std::nullopt}), 5, householdComputers);
        QVERIFY(!child.gradeRevision);
        QVERIFY(!child.accessEdit);
        child.apply(ChildEdit::learning({3, std::nullopt, std::nullopt}), 6, householdComputers);
        QCOMPARE(child.gradeRevision, 1);
        // The grade stays 3, so gradeRevision stays at 1. Only the second choice is new: it gets
        // its own revision 1, while the first, never set, has no entry.
        child.apply(ChildEdit::learning({3, std::nullopt, false}), 7, householdComputers);
        QCOMPARE(child.gradeRevision, 1);
        QCOMPARE(child.accessEdit, (LearningAccessEdit{std::nullopt, LearningAccessEdit::Choice{false, 1}}));
        QCOMPARE(child.learning, (LearningSettings{3, std::nullopt, false}));
        QCOMPARE(child.revision, 8);
    }

    void rewardsKeepTheStoredPauseRevision()
    {
        HouseholdChild child = childOnA();
        child.rewardRules = RewardRules();
        child.rewardRules->pauseRevision = 4;
        RewardRules edited;
        edited.weekdayMinutes = 45;
        // The 40 sent with the rules is ignored. The stored 4 stays, and becomes 5 only when the
        // second edit really changes paused; otherwise an edited form could outrank a newer pause
        // reported by the computer.
        edited.pauseRevision = 40;
        child.apply(ChildEdit::rewards(edited), 5, householdComputers);
        QCOMPARE(child.rewardRules->weekdayMinutes, 45);
        QCOMPARE(child.rewardRules->pauseRevision, 4);
        edited.paused = true;
        child.apply(ChildEdit::rewards(edited), 6, householdComputers);
        QCOMPARE(child.rewardRules->pauseRevision, 5);
    }

    void commandsAtTheLimitsAreQueued()
    {
        HouseholdChild child = withPendingOrder(childOnA());
        RewardCommand up = rewardCommand(RewardCommand::Action::adjust);
        up.amount = 10000;
        RewardCommand down = rewardCommand(RewardCommand::Action::adjust);
        down.amount = -10000;
        RewardCommand deliver = rewardCommand(RewardCommand::Action::deliver);
        deliver.orderID = sampleOrder().id;
        RewardCommand edit = rewardCommand(RewardCommand::Action::editCatalog);
        RewardCatalog after = sampleCatalog();
        after.starPrice = 5;
        // The before side matches the child's catalogue, which is what separates this edit from
        // the refused conflict case.
        edit.catalogEdit = RewardCatalogEdit{sampleCatalog(), after};
        // Each pass hands over the revision the last one left, so four commands take it from 5 to
        // 9. Both 10000 and -10000 are still inside the range, and the queue keeps the order of
        // arrival.
        for (const RewardCommand &queued : {up, down, deliver, edit})
            child.apply(ChildEdit::command(queued), child.revision, householdComputers);
        QCOMPARE(*child.commands, (QList<RewardCommand>{up, down, deliver, edit}));
        QCOMPARE(child.revision, 9);
    }

    void assignment()
    {
        HouseholdChild child = childOnA();
        child.device.reset();
        // With no computer yet, the assignment takes effect at once. Later, with A assigned,
        // choosing B only sets destination, and A keeps the child while the hand-over waits.
        child.apply(ChildEdit::assign(computerA), 5, householdComputers);
        QCOMPARE(child.device, computerA);
        // Assigning the current computer again starts no hand-over but still uses up a revision, 6
        // to 7. The second cancelTransfer below does the same, 9 to 10, whereas a repeated pause
        // leaves the revision alone.
        child.apply(ChildEdit::assign(computerA), 6, householdComputers);
        QVERIFY(!child.destination);
        QCOMPARE(child.revision, 7);
        child.apply(ChildEdit::assign(computerB), 7, householdComputers);
        QCOMPARE(child.device, computerA);
        QCOMPARE(child.destination, computerB);
        child.apply(ChildEdit::cancelTransfer(), 8, householdComputers);
        QVERIFY(!child.destination);
        child.apply(ChildEdit::cancelTransfer(), 9, householdComputers);
        QCOMPARE(child.revision, 10);
    }

    void recoverLostMovesTheChild()
    {
        HouseholdChild child = childOnA();
        // Of these two waiting commands the PIN reset is dropped in the move, while endViewing
        // stays queued for B.
        RewardCommand reset = rewardCommand(RewardCommand::Action::resetMacPIN);
        RewardCommand end = rewardCommand(RewardCommand::Action::endViewing);
        child.commands = QList<RewardCommand>{reset, end};
        child.rewardOverview = sampleOverview();
        child.deviceStatus = sampleStatus();
        // Taken before the edit, so the cutover stamped during apply cannot be earlier.
        const Date before = Date::now();
        child.apply(ChildEdit::recoverLost(computerB), 5, householdComputers);
        QCOMPARE(child.device, computerB);
        QCOMPARE(child.previousDevice, computerA);
        // The generation goes from 2 to 3, so a receipt that A still sends under 2 no longer
        // counts. The archive entry keeps A with its old generation 2, and the state A reported is
        // cleared.
        QCOMPARE(child.generation, 3);
        QCOMPARE(child.revision, 6);
        QCOMPARE(child.archived->size(), 1);
        QCOMPARE(child.archived->first().device, computerA);
        QCOMPARE(child.archived->first().generation, 2);
        QVERIFY(child.archived->first().cutover >= before);
        QCOMPARE(*child.commands, QList<RewardCommand>{end});
        QVERIFY(!child.lastReport && !child.rewardOverview && !child.deviceStatus);
    }

    void unpairAndPINReset()
    {
        HouseholdChild child = childOnA();
        // A new token must replace this one and hasPIN must drop, because a receipt with the old
        // token can no longer confirm a PIN.
        const QUuid token = child.reset;
        child.hasPIN = true;
        child.apply(ChildEdit::resetPIN(), 5, householdComputers);
        QVERIFY(child.reset != token);
        QVERIFY(!child.hasPIN);
        // Unpairing takes the computer away at once but remembers A as previousDevice and raises
        // the generation, as a recovery does.
        child.apply(ChildEdit::unpair(), 6, householdComputers);
        QVERIFY(!child.device);
        QCOMPARE(child.previousDevice, computerA);
        QCOMPARE(child.generation, 3);
    }

    // --- Receipts -----------------------------------------------------------------------

    void receiptsThatDoNotCount()
    {
        HouseholdChild child = childOnA();
        const QJsonValue before = child.toJson();
        // Three reasons for not counting, one at a time: an older generation (1 against 2), the
        // tag already in lastReport, and a child without a computer.
        QVERIFY(!child.apply(receiptFor(child), 1, std::nullopt, "tag-2"));
        QVERIFY(!child.apply(receiptFor(child), 2, std::nullopt, "tag-1"));
        child.device.reset();
        QVERIFY(!child.apply(receiptFor(child), 2, std::nullopt, "tag-2"));
        // Put back so that the comparison shows only what the refused receipts did.
        child.device = computerA;
        QCOMPARE(child.toJson(), before);
        QVERIFY(child.apply(receiptFor(child), 2, std::nullopt, "tag-2"));
        QCOMPARE(child.lastReport, QStringLiteral("tag-2"));
        // Once taken, tag-2 is the last report, so the same receipt arriving again does nothing.
        QVERIFY(!child.apply(receiptFor(child), 2, std::nullopt, "tag-2"));
    }

    void receiptReplacesTheReportedState()
    {
        HouseholdChild child = childOnA();
        RewardCommand done = rewardCommand(RewardCommand::Action::adjust);
        RewardCommand waiting = rewardCommand(RewardCommand::Action::endViewing);
        child.commands = QList<RewardCommand>{done, waiting};
        child.brief = sampleBrief();
        child.completed = 3;
        child.tutorial = true;
        DeviceReceipt receipt = receiptFor(child);
        // A command leaves the queue when a receipt lists its id; the other one is not listed and
        // stays.
        receipt.completedCommands = {done.id};
        receipt.status = sampleStatus();
        receipt.avatar = ChildAvatar::preset(ChildAvatar::Preset::fox);
        QVERIFY(child.apply(receipt, 2, std::nullopt, "tag-2"));
        QCOMPARE(*child.commands, QList<RewardCommand>{waiting});
        // This receipt only reports and brings no change of settings, so the revision stays at 5.
        // Members it leaves unset clear the child's, which empties brief, completed and tutorial.
        QCOMPARE(child.revision, 5);
        QVERIFY(!child.brief && child.completed == 0 && !child.tutorial);
        QCOMPARE(child.deviceStatus, sampleStatus());
        QCOMPARE(child.avatar, receipt.avatar);
        QVERIFY(child.hasPIN);

        // A receipt under an older PIN token does not confirm the PIN.
        receipt.reset = QUuid::createUuid();
        QVERIFY(child.apply(receipt, 2, std::nullopt, "tag-3"));
        QVERIFY(!child.hasPIN);
    }

    void viewingPauseByRevision_data()
    {
        QTest::addColumn<qint64>("reported");
        QTest::addColumn<bool>("taken");
        // A tie goes to the child: 3 against 3 is ignored. Revision 4 is taken along with its
        // number and raises the child's own revision from 5 to 6.
        QTest::newRow("same revision") << qint64(3) << false;
        QTest::newRow("newer") << qint64(4) << true;
    }

    void viewingPauseByRevision()
    {
        QFETCH(qint64, reported);
        QFETCH(bool, taken);
        HouseholdChild child = childOnA();
        child.rewardRules = RewardRules();
        child.rewardRules->pauseRevision = 3;
        DeviceReceipt receipt = receiptFor(child);
        receipt.viewingPause = ViewingPauseEdit{true, reported};
        child.apply(receipt, 2, std::nullopt, "tag-2");
        QCOMPARE(child.rewardRules->paused, taken);
        QCOMPARE(child.rewardRules->pauseRevision, taken ? reported : 3);
        QCOMPARE(child.revision, taken ? 6 : 5);
    }

    void learningRewardsOnlyFromTheSameBaseline()
    {
        HouseholdChild child = childOnA();
        const LearningRewardSettings baseline = RewardRules().learningSettings();
        LearningRewardSettings changed = baseline;
        changed.typingCap = 40;
        DeviceReceipt receipt = receiptFor(child);

        // The edit names the settings it started from. A learningCap of 10 does not match the
        // child's, which are the defaults here, so the change is dropped.
        LearningRewardSettings stale = baseline;
        stale.learningCap = 10;
        receipt.learningEdit = LearningRewardEdit{stale, changed};
        child.apply(receipt, 2, std::nullopt, "tag-2");
        QVERIFY(!child.rewardRules);

        // The baseline matches this time, but the unknown time zone makes the result invalid. Each
        // receipt also needs a new tag, or it would be skipped before its edit is looked at.
        LearningRewardSettings invalid = baseline;
        invalid.zone = QStringLiteral("Nowhere/Else");
        receipt.learningEdit = LearningRewardEdit{baseline, invalid};
        child.apply(receipt, 2, std::nullopt, "tag-3");
        QVERIFY(!child.rewardRules);
        QCOMPARE(child.revision, 5);

        receipt.learningEdit = LearningRewardEdit{baseline, changed};
        child.apply(receipt, 2, std::nullopt, "tag-4");
        QCOMPARE(child.rewardRules->typingCap, 40);
        QCOMPARE(child.revision, 6);
    }

    void handOverCompletesOnlyWhenReleasedAtTheCurrentRevision_data()
    {
        QTest::addColumn<std::optional<qint64>>("released");
        QTest::addColumn<bool>("pauseTaken");
        QTest::addColumn<bool>("completes");
        // The move completes only when the released revision equals the child's current one. 4 is
        // behind 5, and in the last row the pause lifts the child to 6 before the released 5 is
        // compared.
        QTest::newRow("released at the revision") << std::optional<qint64>(5) << false << true;
        QTest::newRow("released one lower") << std::optional<qint64>(4) << false << false;
        QTest::newRow("not released") << std::optional<qint64>() << false << false;
        QTest::newRow("a pause raised the revision first") << std::optional<qint64>(5) << true << false;
    }

    void handOverCompletesOnlyWhenReleasedAtTheCurrentRevision()
    {
        QFETCH(std::optional<qint64>, released);
        QFETCH(bool, pauseTaken);
        QFETCH(bool, completes);
        HouseholdChild child = childOnA();
        child.destination = computerB;
        DeviceReceipt receipt = receiptFor(child);
        if (pauseTaken)
            receipt.viewingPause = ViewingPauseEdit{true, 1};
        // The receipt counts in all four rows; only the hand-over depends on the release.
        QVERIFY(child.apply(receipt, 2, released, "tag-2"));
        QCOMPARE(child.device, completes ? computerB : computerA);
        QCOMPARE(child.generation, completes ? 3 : 2);
        QCOMPARE(bool(child.destination), !completes);
        QCOMPARE(child.lastReport.has_value(), !completes);
    }

    void accessAndGradeEditsByRevision()
    {
        HouseholdChild child = childOnA();
        DeviceReceipt receipt = receiptFor(child);
        // Each choice is judged by its own revision. The child has none, so true at revision 1 is
        // taken and false at 0 is not; learning settings are created with grade 1 to hold it.
        receipt.accessEdit = LearningAccessEdit{LearningAccessEdit::Choice{true, 1}, LearningAccessEdit::Choice{false, 0}};
        child.apply(receipt, 2, std::nullopt, "tag-2");
        QCOMPARE(child.learning, (LearningSettings{1, true, std::nullopt}));
        QCOMPARE(child.accessEdit, (LearningAccessEdit{LearningAccessEdit::Choice{true, 1}, std::nullopt}));
        QCOMPARE(child.revision, 6);

        child.gradeRevision = 2;
        receipt.accessEdit.reset();
        // Two ways to be ignored: grade 7 is out of range although revision 5 is newer, and grade
        // 4 is valid but its revision 2 only equals the child's. The tags, tag-7 and tag-4, differ
        // so that both receipts are read.
        for (const GradeEdit &ignored : {GradeEdit{7, 5}, GradeEdit{4, 2}}) {
            receipt.gradeEdit = ignored;
            child.apply(receipt, 2, std::nullopt, "tag-" + QString::number(ignored.grade));
            QCOMPARE(child.learning->grade, 1);
        }
        // Revision 3 beats 2, so grade 4 is taken and the earlier access choice stays. The child's
        // revision goes from 6 to 7, which shows that the ignored edits raised nothing.
        receipt.gradeEdit = GradeEdit{4, 3};
        child.apply(receipt, 2, std::nullopt, "tag-9");
        QCOMPARE(child.learning, (LearningSettings{4, true, std::nullopt}));
        QCOMPARE(child.gradeRevision, 3);
        QCOMPARE(child.revision, 7);
    }
};

KIVORA_REGISTER_TEST(HouseholdChildEditsTest)
#include "HouseholdChildEditsTest.moc"
