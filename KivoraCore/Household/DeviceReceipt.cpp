/*
 * Condenses a child's backup into a receipt and converts the receipt to and from JSON. make copies
 * the edits and status, and adds the reward results only when the backup's report belongs to the
 * generation asked for. completedAmong finds which of the given commands that report shows as
 * carried out.
 */
#include "KivoraCore/Household/DeviceReceipt.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Household/OnlineStatus.h"

#include <algorithm>

namespace kivora {

namespace {

// Keeps the commands that some wallet event names. With commands A and B, and events for B, for C
// and for no command, the result is only B: C was not asked about, and A has not been carried out
// yet.
QSet<QUuid> completedAmong(const QList<RewardCommand> &commands, const RewardReport &report)
{
    QSet<QUuid> executed;
    for (const WalletEvent &event : report.events) {
        if (event.commandID)
            executed.insert(*event.commandID);
    }
    QSet<QUuid> completed;
    for (const RewardCommand &command : commands) {
        if (executed.contains(command.id))
            completed.insert(command.id);
    }
    return completed;
}

} // namespace

DeviceReceipt DeviceReceipt::make(const ChildBackup &backup, qint64 generation, const QList<RewardCommand> &commands)
{
    DeviceReceipt receipt;
    receipt.avatar = backup.avatar;
    receipt.reset = backup.reset;
    receipt.gradeEdit = backup.gradeEdit;
    receipt.accessEdit = backup.accessEdit;
    // The receipt tells only whether there is a PIN; the verifier itself stays in the backup.
    receipt.hasPIN = backup.pin.has_value();
    receipt.status = onlineStatus(backup.deviceStatus);
    const std::optional<RewardReport> &report = backup.history.rewardReport;
    // A report of generation 4 says nothing about generation 5, so on a mismatch, or without a
    // report, the two edits and the completed set stay empty.
    if (report && report->generation == generation) {
        receipt.viewingPause = report->viewingPause;
        receipt.learningEdit = report->learningEdit;
        receipt.completedCommands = completedAmong(commands, *report);
    }
    return receipt;
}

DeviceReceipt DeviceReceipt::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // JSON holds the ids as a list; building the set from it drops duplicates and order.
    const QList<QUuid> completed = json.required<QList<QUuid>>("completedCommands");
    return {json.optional<ChildAvatar>("avatar"),
            json.required<QUuid>("reset"),
            json.required<bool>("hasPIN"),
            json.optional<DeviceStatus>("status"),
            json.optional<GradeEdit>("gradeEdit"),
            json.optional<LearningAccessEdit>("accessEdit"),
            json.optional<ViewingPauseEdit>("viewingPause"),
            json.optional<LearningRewardEdit>("learningEdit"),
            QSet<QUuid>(completed.cbegin(), completed.cend())};
}

QJsonValue DeviceReceipt::toJson() const
{
    // Sorted so that the same receipt always gives the same payload.
    QList<QUuid> completed(completedCommands.cbegin(), completedCommands.cend());
    // A QSet has no fixed iteration order, so without this step equal receipts could give
    // different lists.
    std::sort(completed.begin(), completed.end());
    return Json::ObjectWriter()
        .setOptional("avatar", avatar)
        .set("reset", reset)
        .set("hasPIN", hasPIN)
        .setOptional("status", status)
        .setOptional("gradeEdit", gradeEdit)
        .setOptional("accessEdit", accessEdit)
        .setOptional("viewingPause", viewingPause)
        .setOptional("learningEdit", learningEdit)
        .set("completedCommands", completed)
        .object();
}

} // namespace kivora
