#pragma once

#include "KivoraCore/Household/GradeEdit.h"
#include "KivoraCore/Household/LearningAccessEdit.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/ChildAvatar.h"
#include "KivoraCore/Profiles/DeviceStatus.h"
#include "KivoraCore/Training/StudyBrief.h"
#include "KivoraCore/Training/TrainingHistory.h"

#include <QJsonValue>
#include <QUuid>

#include <optional>

namespace kivora {

/// What a child takes from one computer to the next: its learning history, PIN and the
/// edits made on the old computer. Optional members are left out of the JSON when absent.
struct ChildBackup {
    std::optional<ChildAvatar> avatar;
    /// The last grade edit made on the old computer.
    std::optional<GradeEdit> gradeEdit;
    /// The last access-choice edits made on the old computer.
    std::optional<LearningAccessEdit> accessEdit;
    std::optional<StudyBrief> brief;
    /// The old computer's last status.
    std::optional<DeviceStatus> deviceStatus;
    TrainingHistory history;
    /// The child's sign-in PIN, when it has one.
    std::optional<PINVerifier> pin;
    /// The PIN reset token the backup was made under.
    QUuid reset;

    /// A backup of only a history, a PIN (or none) and a reset token.
    static ChildBackup make(const TrainingHistory &history, const std::optional<PINVerifier> &pin, const QUuid &reset);

    static ChildBackup fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
