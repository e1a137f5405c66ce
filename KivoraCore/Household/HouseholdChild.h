#pragma once

#include "KivoraCore/Household/ArchivedMac.h"
#include "KivoraCore/Household/LearningAccessEdit.h"
#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Profiles/ChildAvatar.h"
#include "KivoraCore/Profiles/DeviceStatus.h"
#include "KivoraCore/Training/StudyBrief.h"
#include "KivoraCore/Training/TypingDay.h"
#include "KivoraCore/Wallet/RewardCommand.h"
#include "KivoraCore/Wallet/RewardOverview.h"
#include "KivoraCore/Wallet/RewardRules.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

struct ChildEdit;
struct DeviceReceipt;

/// One child of the household: what the parents decide for it and what its computer last
/// reported. The payload of the child's "KVChild" record; optional members are left out
/// of the JSON when absent. Only `id` never changes.
struct HouseholdChild {
    QUuid id;
    /// The nickname; never blank.
    QString name;
    std::optional<ChildAvatar> avatar{};
    /// The computer the child is assigned to.
    std::optional<QUuid> device{};
    /// The computer the child is being handed over to.
    std::optional<QUuid> destination{};
    /// Raised by one each time the child leaves a computer.
    qint64 generation = 0;
    /// PIN reset token; a computer's PIN report counts only under the current token.
    QUuid reset = QUuid::createUuid();
    /// Raised by one with every accepted change; a parent's edit quotes it.
    qint64 revision = 0;
    std::optional<LearningSettings> learning{};
    /// Grade changes made by the parents.
    std::optional<qint64> gradeRevision{};
    std::optional<LearningAccessEdit> accessEdit{};
    std::optional<StudyBrief> brief{};
    /// The last status the child's computer reported.
    std::optional<DeviceStatus> deviceStatus{};
    /// Absent: the default rules (see effectiveRules()).
    std::optional<RewardRules> rewardRules = RewardRules();
    /// Commands waiting for the child's computer; absent counts as none.
    std::optional<QList<RewardCommand>> commands{};
    std::optional<RewardOverview> rewardOverview{};
    /// Typing totals by day.
    std::optional<QList<TypingDay>> trend{};
    qint64 completed = 0;
    bool tutorial = false;
    /// Whether the child has a PIN, as last confirmed under the current `reset`.
    bool hasPIN = false;
    std::optional<bool> viewingPaused{};
    /// Change tag of the receipt record last applied in the current generation.
    std::optional<QString> lastReport{};
    /// The computer the child last left; no new assignment while it is set.
    std::optional<QUuid> previousDevice{};
    /// The computers the child has left, oldest first; absent counts as none.
    std::optional<QList<ArchivedMac>> archived{};

    /// `rewardRules`, or the default rules.
    RewardRules effectiveRules() const;
    /// Whether a receipt of the child's current computer has been applied since it came there.
    bool hasReport() const { return lastReport.has_value(); }

    /// The child as lists and the parent's cache hold it: identity, assignment, tokens and
    /// PIN state kept; settings, rules, wallet and history dropped; the status shown as
    /// online; the pause state kept from the rules when not stored itself.
    HouseholdChild summary() const;

    /// Whether `a` goes before `b`: by name in Unicode scalar order, then by id text.
    static bool listOrder(const HouseholdChild &a, const HouseholdChild &b);
    static void sortByListOrder(QList<HouseholdChild> &children);

    /// Applies a parent's edit made on the child at `revision` (the revision the parent saw);
    /// `devices` are the ids of the household's computers. Throws PairingFailure (or the
    /// rules' own failure) and then leaves the child exactly as it was.
    void apply(const ChildEdit &edit, qint64 revision, const QSet<QUuid> &devices);
    /// Puts the child on `mac`; when it is on another computer, starts handing it over there
    /// instead (on the same computer, a pending hand-over is called off).
    void assign(const QUuid &mac);
    /// Takes the child off its computer (archived with the current generation) and puts it on
    /// `target`, or on none; starts a new generation without a report.
    void move(const std::optional<QUuid> &target);

    /// Folds what the child's computer reports into the child, against the parents' own
    /// later changes by revision. `generation` is the receipt record's, `released` the
    /// revision up to which the computer released the child, `changeTag` the record's.
    /// Whether the receipt was taken (false: the child is unchanged).
    bool apply(const DeviceReceipt &receipt, qint64 generation, std::optional<qint64> released,
               const QString &changeTag);

    static HouseholdChild fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

private:
    // The edits with checks of their own; each raises `revision` when it changes the child.
    void setViewingPause(bool paused);
    void rename(const QString &newName);
    void setLearning(const LearningSettings &settings);
    void setRewards(RewardRules rules);
    void queueCommand(const RewardCommand &command);
    // The parts of a receipt merged against the parents' changes.
    void takeViewingPause(const DeviceReceipt &receipt);
    void takeLearningRewards(const DeviceReceipt &receipt);
    void takeAccessChoices(const DeviceReceipt &receipt);
    void takeGrade(const DeviceReceipt &receipt);
};

} // namespace kivora
