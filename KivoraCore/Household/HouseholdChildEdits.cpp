// A parent's edits of a child and the two moves they share with the receipts: every check
// runs before the first change, so a refused edit leaves the child as it was.

#include "KivoraCore/Household/HouseholdChild.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/ChildEdit.h"

#include <algorithm>
#include <functional>

namespace kivora {

namespace {

// Inclusive bound in both directions: -10000 and 10000 pass, 10001 does not, and zero is refused
// separately.
constexpr qint64 largestAdjustment = 10000;

[[noreturn]] void refuseEdit(const char *sentence)
{
    throw PairingFailure(QString::fromUtf8(sentence));
}

// An absent list counts as an empty one, so nothing matches.
bool isWaiting(const std::optional<QList<RewardCommand>> &commands, const std::function<bool(const RewardCommand &)> &match)
{
    const QList<RewardCommand> waiting = commands.value_or(QList<RewardCommand>());
    return std::any_of(waiting.begin(), waiting.end(), match);
}

// Without an overview no order is known to be pending, so queueCommand() refuses to deliver or
// refund.
bool hasPendingOrder(const std::optional<RewardOverview> &overview, const QUuid &orderID)
{
    if (!overview)
        return false;
    return std::any_of(overview->orders.begin(), overview->orders.end(), [&](const GiftOrder &order) {
        return order.id == orderID && order.status == GiftOrder::Status::pending;
    });
}

} // namespace

void HouseholdChild::apply(const ChildEdit &edit, qint64 quotedRevision, const QSet<QUuid> &devices)
{
    // The quoted revision must match exactly. If two parents both saw revision 7 and the first
    // edit raised it to 8, the second edit still quotes 7 and is refused instead of overwriting
    // the first.
    if (quotedRevision != revision)
        refuseEdit("另一位家长已更新设置，请刷新后重新确认。");
    using Kind = ChildEdit::Kind;
    switch (edit.kind) {
    case Kind::viewingPaused:
        setViewingPause(std::get<bool>(edit.value));
        return;
    case Kind::assign: {
        const QUuid mac = std::get<QUuid>(edit.value);
        // A child already on another computer may pass here; assign() then only records a
        // destination. A hand-over under way or a computer just left blocks any further
        // assignment.
        if (!devices.contains(mac) || destination || previousDevice)
            refuseEdit("请刷新设备分配。");
        assign(mac);
        return;
    }
    case Kind::recoverLost: {
        const QUuid mac = std::get<QUuid>(edit.value);
        // Moves at once instead of setting a destination, so no release by the old computer is
        // awaited. Since move() clears the last report, another recovery is refused until the new
        // computer has reported.
        if (!device || *device == mac || !devices.contains(mac) || !hasReport())
            refuseEdit("没有可接续的云端备份，或目标设备无效。");
        move(mac);
        return;
    }
    case Kind::rename:
        rename(std::get<QString>(edit.value));
        return;
    case Kind::learning:
        setLearning(std::get<LearningSettings>(edit.value));
        return;
    case Kind::rewards:
        setRewards(std::get<RewardRules>(edit.value));
        return;
    case Kind::command:
        queueCommand(std::get<RewardCommand>(edit.value));
        return;
    case Kind::unpair:
        if (!device || !hasReport() || previousDevice)
            refuseEdit("请先等待电脑的完整备份。");
        move(std::nullopt);
        return;
    case Kind::cancelTransfer:
        // Raising the revision also means that a release given for the earlier one cannot complete
        // a hand-over started later.
        destination.reset();
        ++revision;
        return;
    case Kind::resetPIN:
        // The new token makes receipts that still carry the old one count as having no PIN, so a
        // late report cannot set hasPIN again.
        reset = QUuid::createUuid();
        hasPIN = false;
        ++revision;
        return;
    }
}

void HouseholdChild::setViewingPause(bool paused)
{
    RewardRules rules = effectiveRules();
    // Asking for the state already in force leaves both revisions alone.
    if (rules.paused == paused)
        return;
    rules.paused = paused;
    // The pause has its own counter so that receipts can be compared with it: going from 4 to 5
    // here makes takeViewingPause() ignore reported pauses up to revision 5.
    rules.pauseRevision = rules.pauseRevision.value_or(0) + 1;
    rewardRules = rules;
    ++revision;
}

void HouseholdChild::rename(const QString &newName)
{
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty())
        refuseEdit("请填写孩子昵称。");
    name = trimmed;
    ++revision;
}

void HouseholdChild::setLearning(const LearningSettings &settings)
{
    if (settings.grade < 1 || settings.grade > 6)
        refuseEdit("请选择小学一年级至六年级。");
    const LearningAccessEdit::Flags from{learning ? learning->readingUnlocked : std::nullopt,
                                         learning ? learning->inputMethod : std::nullopt};
    const LearningAccessEdit::Flags to{settings.readingUnlocked, settings.inputMethod};
    LearningAccessEdit recorded = accessEdit.value_or(LearningAccessEdit());
    recorded.recordChange(from, to);
    // The record stays absent while it is still equal to an empty one, so settings that change no
    // access flag do not create it.
    if (accessEdit || recorded != LearningAccessEdit())
        accessEdit = recorded;
    // A child without settings counts as grade 1: a first choice of grade 1 leaves gradeRevision
    // alone, a first choice of grade 3 raises it from 0 to 1.
    if (settings.grade != (learning ? learning->grade : 1))
        gradeRevision = gradeRevision.value_or(0) + 1;
    learning = settings;
    ++revision;
}

void HouseholdChild::setRewards(RewardRules rules)
{
    rules.validate();
    const RewardRules current = effectiveRules();
    // The caller's pause revision is discarded in favour of the held one, or an edit made from old
    // rules could set the counter back and let an outdated report win.
    rules.pauseRevision = current.pauseRevision;
    if (rules.paused != current.paused)
        rules.pauseRevision = current.pauseRevision.value_or(0) + 1;
    rewardRules = rules;
    ++revision;
}

void HouseholdChild::queueCommand(const RewardCommand &command)
{
    using Action = RewardCommand::Action;
    // Ids must be unique in the queue because a receipt removes finished commands by id.
    if (!device || destination || isWaiting(commands, [&](const RewardCommand &c) { return c.id == command.id; }))
        refuseEdit("请核对当前设备。");
    if (command.action == Action::editCatalog) {
        if (!command.catalogEdit)
            refuseEdit("礼品目录变更不完整。");
        const RewardCatalog current = rewardOverview && rewardOverview->catalog ? *rewardOverview->catalog
                                                                                : effectiveRules().catalog();
        // Only a trial run against the reported catalog, or the rules' catalog when none was
        // reported: the result is dropped and an exception leaves the queue untouched.
        command.catalogEdit->apply(current, false);
    }
    if (command.action == Action::deliver || command.action == Action::refund) {
        // One waiting command per order, so an order cannot be queued for both delivery and
        // refund.
        const bool open = command.orderID && hasPendingOrder(rewardOverview, *command.orderID)
            && !isWaiting(commands, [&](const RewardCommand &c) { return c.orderID == command.orderID; });
        if (!open)
            refuseEdit("订单已经处理，请刷新。");
    }
    if ((command.action == Action::adjust || command.action == Action::refund) && command.reason.trimmed().isEmpty())
        refuseEdit("请填写原因。");
    // Compared by range, not by magnitude: the magnitude of the smallest 64-bit value does
    // not fit in 64 bits.
    if (command.action == Action::adjust
        && (command.amount == 0 || command.amount < -largestAdjustment || command.amount > largestAdjustment))
        refuseEdit("奖惩的心愿券张数无效。");
    if (command.action == Action::resetMacPIN && (!command.newPIN || !command.newPIN->isWellFormed()))
        refuseEdit("新 PIN 数据不完整。");
    QList<RewardCommand> queued = commands.value_or(QList<RewardCommand>());
    queued.append(command);
    commands = queued;
    ++revision;
}

// With the child on A, assigning B leaves `device` at A and sets only `destination`; the switch
// happens in move() once a receipt releases the child. Assigning A again clears B.
void HouseholdChild::assign(const QUuid &mac)
{
    if (!device)
        device = mac;
    else if (*device == mac)
        destination.reset();
    else
        destination = mac;
    ++revision;
}

void HouseholdChild::move(const std::optional<QUuid> &target)
{
    // Archived before `device` and `generation` change: a child leaving in generation 3 is
    // archived with 3 and goes on as 4.
    if (device) {
        QList<ArchivedMac> left = archived.value_or(QList<ArchivedMac>());
        left.append(ArchivedMac{*device, generation, Date::now()});
        archived = left;
    }
    previousDevice = device;
    device = target;
    destination.reset();
    // A PIN reset was meant for the computer being left; the other waiting commands go along to
    // the next one.
    if (commands)
        commands->removeIf([](const RewardCommand &c) { return c.action == RewardCommand::Action::resetMacPIN; });
    rewardOverview.reset();
    deviceStatus.reset();
    // From here on receipts of the earlier generation are refused by apply(), so the old computer
    // can no longer change the child.
    ++generation;
    ++revision;
    lastReport.reset();
}

} // namespace kivora
