/*
 * Builds fixed household values from the bottom up, so that tests can compare whole objects after
 * encoding and decoding. Status, brief and history go into a backup; status, brief, typing day and
 * archived computer go into a child. The functions hold no state and return a new value on each
 * call, which a test may change freely. The generation is a parameter where a test needs a report
 * that does or does not match the current one.
 */
#pragma once

// Filled-in household records: every optional member present.

#include "KivoraCore/Household/ChildBackup.h"
#include "KivoraCore/Household/HouseholdChild.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kivora::testing {

// The values are matched to the members by position, so reordering DeviceStatus changes their
// meaning. The fractions .5 and .25 are exact in binary, which keeps comparisons after a JSON
// round trip exact.
inline DeviceStatus sampleStatus()
{
    return {Date(731752200.5),
            QStringLiteral("观看中 · 剩余 12 分钟"),
            false,
            true,
            true,
            FreeVideoUsage{DateInterval{Date(731692800), 86400}, 125000, 60},
            QStringLiteral("14.4"),
            {DeviceEvent{uuid("1F2E3D4C-5B6A-4798-8A9B-0C1D2E3F4A5B"), Date(731700000.25),
                         QStringLiteral("系统时间被修改。")}}};
}

inline StudyBrief sampleBrief()
{
    return {Date(731000000), Date(731600000.5), 5, 42, 1800, 5400, 600, 12, 8, {QStringLiteral("小红帽")}};
}

inline TypingDay sampleTypingDay()
{
    return {Date(731548800), 880, 912, 1260.5};
}

/// A history with its wallet report of `generation`, a round, and a typing award whose
/// ticket count lies beyond 2^53 and must survive exactly.
inline QJsonObject sampleHistoryJson(qint64 generation)
{
    // sampleReport has a generation of its own. Replacing it lets a test ask for a current report,
    // such as 2 for a receipt of generation 2, or an outdated one, such as 1.
    RewardReport report = sampleReport();
    report.generation = generation;
    // 2^53 is 9007199254740992, and the star count is one more, the first whole number a double
    // cannot hold. The qint64 makes Qt keep it as an integer; through a double it would come back
    // one lower.
    return QJsonObject{
        {"rewardReport", report.toJson()},
        {"tutorial", true},
        {"rounds", QJsonArray{QJsonObject{{"id", "5B1C2D3E-4F50-4A6B-8C7D-9E0F1A2B3C4D"}, {"level", 3}, {"correct", 40},
                                          {"attempts", 42}, {"eligible", true}}}},
        {"completedAt", QJsonArray{731000000.125}},
        {"readingOverride", false},
        {"vocabulary", QJsonObject{{"rounds", QJsonArray()}, {"attempts", QJsonArray()}}},
        {"awards", QJsonArray{QJsonObject{{"id", "5B1C2D3E-4F50-4A6B-8C7D-9E0F1A2B3C4D"}, {"date", 731000000.125},
                                          {"stars", qint64(9007199254740993)}}}},
    };
}

// Goes through the decoder instead of filling members, so each sample that contains a history also
// depends on TrainingHistory::fromJson accepting the JSON above.
inline TrainingHistory sampleHistory(qint64 generation = 2)
{
    return TrainingHistory::fromJson(sampleHistoryJson(generation));
}

// `generation` reaches the history's wallet report and nothing else. The reset id is the one
// sampleChild uses, so the two samples agree on it.
inline ChildBackup sampleBackup(qint64 generation = 2)
{
    return {ChildAvatar::preset(ChildAvatar::Preset::fox),
            GradeEdit{4, 3},
            LearningAccessEdit{LearningAccessEdit::Choice{true, 1}, LearningAccessEdit::Choice{std::nullopt, 2}},
            sampleBrief(),
            sampleStatus(),
            sampleHistory(generation),
            PINVerifier{QByteArray(16, 's'), QByteArray(32, 'd')},
            uuid("9A8B7C6D-5E4F-4321-8765-0FEDCBA98765")};
}

// The same device id as sampleChild's previousDevice, with generation 3 just below that child's 4:
// the computer the child used before. The late balance is negative to cover the sign.
inline ArchivedMac sampleArchivedMac()
{
    return {uuid("C0FFEE00-1234-4ABC-8DEF-001122334455"), 3, Date(731500000.75), -4, QList<WalletEvent>{sampleEvent()},
            6, Date(731600000)};
}

// Members are set by name here, so a new optional member of HouseholdChild stays empty until it is
// added below, and tests that rely on a full record would not cover it.
inline HouseholdChild sampleChild()
{
    HouseholdChild child;
    child.id = uuid("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    child.name = QStringLiteral("小雨");
    child.avatar = ChildAvatar::photo(QByteArray("\xff\xd8\xff\xe0", 4));
    child.device = uuid("A1A1A1A1-B2B2-4C3C-8D4D-E5E5E5E5E5E5");
    child.destination = uuid("F6F6F6F6-0707-4808-9909-1A1A1A1A1A1A");
    child.generation = 4;
    child.reset = uuid("9A8B7C6D-5E4F-4321-8765-0FEDCBA98765");
    child.revision = 17;
    child.learning = LearningSettings{4, true, false};
    child.gradeRevision = 2;
    child.accessEdit = LearningAccessEdit{LearningAccessEdit::Choice{true, 1}, std::nullopt};
    child.brief = sampleBrief();
    child.deviceStatus = sampleStatus();
    child.rewardRules = sampleRules();
    child.commands = QList<RewardCommand>{sampleCommand()};
    child.rewardOverview = sampleOverview();
    child.trend = QList<TypingDay>{sampleTypingDay()};
    child.completed = 3;
    child.tutorial = true;
    child.hasPIN = true;
    child.viewingPaused = false;
    child.lastReport = QStringLiteral("tag-42");
    child.previousDevice = uuid("C0FFEE00-1234-4ABC-8DEF-001122334455");
    child.archived = QList<ArchivedMac>{sampleArchivedMac()};
    return child;
}

/// The keys of a JSON object, sorted.
inline QStringList keysOf(const QJsonValue &value)
{
    // A value that is not an object converts to an empty one, so a wrong type shows up as an empty
    // key list in the comparison.
    QStringList keys = value.toObject().keys();
    keys.sort();
    return keys;
}

/// A reward command of an action only a newer parents' app knows, as its JSON: what makes
/// an assigned-child record unreadable here.
inline QJsonObject newerAppCommandJson()
{
    RewardCommand command;
    command.id = QUuid::createUuid();
    command.amount = 2;
    command.reason = QStringLiteral("奖励");
    QJsonObject unknown = command.toJson().toObject();
    // The rest comes from a real command's encoder, so the unknown action is the one thing a
    // decoder can object to.
    unknown.insert("action", "pauseGames");
    return unknown;
}

} // namespace kivora::testing
