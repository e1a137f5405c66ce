#pragma once

#include "KivoraCore/Household/ChildBackup.h"
#include "KivoraCore/Household/GradeEdit.h"
#include "KivoraCore/Household/LearningAccessEdit.h"
#include "KivoraCore/Profiles/ChildAvatar.h"
#include "KivoraCore/Profiles/DeviceStatus.h"
#include "KivoraCore/Wallet/LearningRewardEdit.h"
#include "KivoraCore/Wallet/RewardCommand.h"
#include "KivoraCore/Wallet/ViewingPauseEdit.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace kivora {

/// What a child's computer has applied of the parents' settings: the payload of the
/// child's receipt record, read back and merged by the parents' side.
struct DeviceReceipt {
    std::optional<ChildAvatar> avatar;
    /// The PIN reset token under which `hasPIN` holds.
    QUuid reset;
    bool hasPIN = false;
    /// The computer's status (key "status").
    std::optional<DeviceStatus> status;
    std::optional<GradeEdit> gradeEdit;
    std::optional<LearningAccessEdit> accessEdit;
    std::optional<ViewingPauseEdit> viewingPause;
    std::optional<LearningRewardEdit> learningEdit;
    /// The parents' commands the wallet has carried out; a JSON array in no set order.
    QSet<QUuid> completedCommands;

    /// The receipt for `backup` in assignment `generation`: its wallet report counts only
    /// when it belongs to that generation, and a command counts as completed only when it
    /// is among `commands` and one of that report's events names it. Never fails.
    static DeviceReceipt make(const ChildBackup &backup, qint64 generation, const QList<RewardCommand> &commands);

    static DeviceReceipt fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
