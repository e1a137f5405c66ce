// What the child's computer reports, folded into the parents' copy of the child. Each part
// is merged against the parents' own later changes by revision numbers, never by time.

#include "KivoraCore/Household/HouseholdChild.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/DeviceReceipt.h"

namespace kivora {

namespace {

/// The receipt's choice when it is newer than the child's (a first choice needs revision 1).
std::optional<LearningAccessEdit::Choice> newerChoice(const std::optional<LearningAccessEdit::Choice> &reported,
                                                      const std::optional<LearningAccessEdit::Choice> &held)
{
    if (!reported)
        return std::nullopt;
    // No held choice counts as revision 0, so a reported 1 is taken; at equal revisions the held
    // choice stays.
    if (reported->revision > (held ? held->revision : 0))
        return reported;
    return std::nullopt;
}

} // namespace

bool HouseholdChild::apply(const DeviceReceipt &receipt, qint64 receiptGeneration, std::optional<qint64> released,
                           const QString &changeTag)
{
    // The change tag makes a repeated delivery of the same record harmless, and the generation
    // keeps out computers the child has left.
    if (!device || receiptGeneration != generation || lastReport == changeTag)
        return false;
    // Set before the merge because move() below clears it again: after a hand-over the child has
    // no report from its new computer.
    lastReport = changeTag;
    takeViewingPause(receipt);
    takeLearningRewards(receipt);
    if (commands)
        commands->removeIf([&](const RewardCommand &c) { return receipt.completedCommands.contains(c.id); });
    brief.reset();
    rewardOverview.reset();
    trend.reset();
    completed = 0;
    tutorial = false;
    if (receipt.avatar)
        avatar = receipt.avatar;
    deviceStatus = receipt.status;
    // A PIN reported under an older reset token counts as none.
    hasPIN = receipt.reset == reset && receipt.hasPIN;
    // The release must name the current revision. A pause or reward change taken above has already
    // raised it: with a release for 12 and a pause that makes it 13, the child stays until a
    // receipt releases 13.
    if (destination && released && *released == revision)
        move(*destination);
    // Access and grade are merged after the release check because they too raise the revision and
    // would make a matching release miss. They are still merged when the child has just moved, as
    // they belong to the child and not to the computer.
    takeAccessChoices(receipt);
    takeGrade(receipt);
    return true;
}

void HouseholdChild::takeViewingPause(const DeviceReceipt &receipt)
{
    if (!receipt.viewingPause)
        return;
    RewardRules rules = effectiveRules();
    // The parents' state wins a tie: held 3 against reported 3 changes nothing, reported 4 is
    // taken.
    if (rules.pauseRevision.value_or(0) >= receipt.viewingPause->revision)
        return;
    rules.paused = receipt.viewingPause->paused;
    // Takes over the reported number instead of counting up, so the same pause in a later receipt
    // is no longer newer.
    rules.pauseRevision = receipt.viewingPause->revision;
    rewardRules = rules;
    ++revision;
}

void HouseholdChild::takeLearningRewards(const DeviceReceipt &receipt)
{
    if (!receipt.learningEdit)
        return;
    const LearningRewardEdit &edit = *receipt.learningEdit;
    RewardRules rules = effectiveRules();
    // The edit counts only while the rules still equal the baseline it was made on; if the parents
    // have changed these settings since, theirs stay. Once taken, the edit no longer matches its
    // baseline, so a repeat has no effect.
    if (rules.learningSettings() != edit.baseline || edit.settings == edit.baseline)
        return;
    rules.zone = edit.settings.zone;
    rules.learningCap = edit.settings.learningCap;
    rules.typingCap = edit.settings.typingCap;
    rules.vocabularyCap = edit.settings.vocabularyCap;
    rules.learningValues = edit.settings.awards;
    try {
        rules.validate();
    } catch (const PairingFailure &) {
        return; // a change the rules cannot hold is dropped quietly
    }
    rewardRules = rules;
    ++revision;
}

void HouseholdChild::takeAccessChoices(const DeviceReceipt &receipt)
{
    if (!receipt.accessEdit)
        return;
    // Reading and input method carry separate revisions, so one may come from the receipt while
    // the other keeps the parents' choice.
    const LearningAccessEdit held = accessEdit.value_or(LearningAccessEdit());
    LearningAccessEdit merged = held;
    std::optional<bool> reading = learning ? learning->readingUnlocked : std::nullopt;
    std::optional<bool> inputMethod = learning ? learning->inputMethod : std::nullopt;
    if (const auto taken = newerChoice(receipt.accessEdit->reading, held.reading)) {
        merged.reading = taken;
        reading = taken->value;
    }
    if (const auto taken = newerChoice(receipt.accessEdit->inputMethod, held.inputMethod)) {
        merged.inputMethod = taken;
        inputMethod = taken->value;
    }
    if (merged == held)
        return;
    accessEdit = merged;
    // The grade is carried over, or 1 without earlier settings, since an access choice must not
    // alter it.
    learning = LearningSettings{learning ? learning->grade : 1, reading, inputMethod};
    ++revision;
}

void HouseholdChild::takeGrade(const DeviceReceipt &receipt)
{
    if (!receipt.gradeEdit)
        return;
    const GradeEdit &edit = *receipt.gradeEdit;
    // Out-of-range grades are ignored rather than thrown, so the rest of the receipt still counts;
    // an equal revision keeps the parents' grade.
    if (edit.grade < 1 || edit.grade > 6 || edit.revision <= gradeRevision.value_or(0))
        return;
    LearningSettings settings = learning.value_or(LearningSettings{1, std::nullopt, std::nullopt});
    settings.grade = edit.grade;
    learning = settings;
    // Adopts the reported revision, so the parents' next grade change counts on from it and
    // outranks this one.
    gradeRevision = edit.revision;
    ++revision;
}

} // namespace kivora
