/*
 * Builds the same wallet records afresh on each call and declares the metatypes that let wallet
 * types travel through test data tables. The small records nest into the larger ones: the gift
 * into the order and the catalog, the event and the order into the report and the overview. Ids
 * and prices therefore agree wherever a record reappears, and a number changed in a small sample
 * changes the records built on it too. Most samples are filled by position, so their values must
 * keep the order in which the members are declared.
 */
#pragma once

// Filled-in wallet records for the wallet tests: every optional member present.

#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/FreeVideoUsage.h"
#include "KivoraCore/Wallet/GameRewardResult.h"
#include "KivoraCore/Wallet/RewardCommand.h"
#include "KivoraCore/Wallet/RewardOverview.h"
#include "KivoraCore/Wallet/RewardReport.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "tests/support/StandardMetaTypes.h"

#include <QJsonObject>
#include <QUuid>

namespace kivora::testing {

// Malformed text gives a null QUuid rather than an error, so a typo shows only in a later
// comparison. Upper and lower case hex digits give the same id.
inline QUuid uuid(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

// Changes its own copy, so the caller's object stays as it was. A key that exists gets the new
// value; an undefined value removes the key.
inline QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

// Also works on a copy; a key that is absent leaves it unchanged.
inline QJsonObject without(QJsonObject object, const QString &key)
{
    object.remove(key);
    return object;
}

inline WalletEvent sampleEvent()
{
    return {QStringLiteral("parent_cmd:0B5C1F0E-8C1A-4E51-9E55-6B2F3C4D5E6F"),
            WalletEvent::Kind::adjustment,
            Date(731752200.25),
            QStringLiteral("2024-03-10"),
            -5,
            0,
            QStringLiteral("家长调整"),
            2,
            uuid("0b5c1f0e-8c1a-4e51-9e55-6b2f3c4d5e6f")};
}

inline GiftItem sampleGift()
{
    // The picture is four raw bytes plus the five characters of " jpeg", which makes the length 9
    // and leaves out the closing zero.
    return {uuid("7A1D2C3B-4E5F-4A6B-8C7D-9E0F1A2B3C4D"), QStringLiteral("拼图"), QStringLiteral("500 片"), 30,
            QByteArray("\xff\xd8\xff\xe0 jpeg", 9), 2};
}

inline GiftOrder sampleOrder()
{
    return {uuid("C3D4E5F6-0718-4293-A4B5-C6D7E8F90A1B"), sampleGift(), Date(731000000.5),
            GiftOrder::Status::returned, QStringLiteral("下次再买")};
}

inline VideoEntry sampleSite()
{
    return {uuid("11111111-2222-4333-8444-555555555555"), QStringLiteral("少儿频道"),
            QStringLiteral("https://www.example.org/kids/"), {QStringLiteral("example.org")}, QStringLiteral("kids")};
}

inline GameRewards sampleGameRewards()
{
    return {8, {{QStringLiteral("go"), GamePrize{true, 2, 4}}, {QStringLiteral("sudoku"), GamePrize{false, 1, 3}}}};
}

inline LearningRewards sampleLearningRewards()
{
    return {4, 1, 3, 2, 5, 6};
}

inline RewardCatalog sampleCatalog()
{
    // The numbers from 2 to 1200 are those sampleRules() sets by name, so change both together.
    return {{sampleGift()}, {sampleSite()}, 2, 90, 20, 45, 30, 480, 1200, sampleGameRewards()};
}

inline RewardRules sampleRules()
{
    RewardRules rules;
    rules.zone = QStringLiteral("Asia/Shanghai");
    rules.weekdayMinutes = 20;
    rules.weekendMinutes = 45;
    rules.freeVideoLimitMinutes = 30;
    rules.opens = 480;
    rules.closes = 1200;
    rules.paused = true;
    rules.pauseRevision = 7;
    rules.starPrice = 2;
    rules.bankMinutes = 90;
    rules.learningCap = 50;
    rules.typingCap = 20;
    rules.vocabularyCap = 15;
    rules.gifts = {sampleGift()};
    rules.legacyEntries = QList<VideoEntry>{VideoEntry::defaultSite()};
    rules.videoSites = QList<VideoEntry>{sampleSite()};
    rules.gameRewards = sampleGameRewards();
    rules.learningValues = sampleLearningRewards();
    return rules;
}

inline LearningRewardSettings sampleLearningSettings()
{
    return {QStringLiteral("Asia/Shanghai"), 50, 20, 15, sampleLearningRewards()};
}

inline RewardCommand sampleCommand()
{
    // Both sides of the edit start from the same catalog and differ in starPrice alone: 2 before,
    // 3 after.
    RewardCatalog after = sampleCatalog();
    after.starPrice = 3;
    return {uuid("0B5C1F0E-8C1A-4E51-9E55-6B2F3C4D5E6F"),
            RewardCommand::Action::resetMacPIN,
            -3,
            QStringLiteral("好好学习"),
            sampleOrder().id,
            RewardCatalogEdit{sampleCatalog(), after},
            PINVerifier{QByteArray(16, 's'), QByteArray(32, 'd')}};
}

inline RewardReport sampleReport()
{
    return {{sampleEvent()},
            {sampleOrder()},
            sampleGift().id,
            4,
            2,
            Date(730000000),
            sampleCatalog(),
            LearningRewardEdit{sampleLearningSettings(), sampleLearningSettings()},
            ViewingPauseEdit{true, 7},
            sampleCatalog()};
}

inline RewardOverview sampleOverview()
{
    // The closing date lies a quarter of a second before the date inside sampleEvent().
    return {12,  600, 300, 4, QStringLiteral("2024-03-10"), {sampleEvent()}, {sampleOrder()}, 4, 2, Date(730000000),
            sampleCatalog(), 1200, 900, sampleEvent(), Date(731752200)};
}

} // namespace kivora::testing

// The macro has to stand at global scope, outside the namespace, and before the first QTest column
// of the type.
Q_DECLARE_METATYPE(kivora::Date)
Q_DECLARE_METATYPE(kivora::WalletEvent::Kind)
Q_DECLARE_METATYPE(kivora::GiftOrder::Status)
Q_DECLARE_METATYPE(kivora::RewardCommand::Action)
Q_DECLARE_METATYPE(kivora::VideoEntry)
Q_DECLARE_METATYPE(kivora::WalletEvent)
Q_DECLARE_METATYPE(std::optional<QList<kivora::VideoEntry>>)
