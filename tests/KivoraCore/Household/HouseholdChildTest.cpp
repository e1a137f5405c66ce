/*
 * Checks how a household child and its backup turn into JSON and back, how a child shrinks to its
 * summary, and how a list of children is ordered. Cases start from sampleChild, which fills the
 * optional members, or from minimalChildJson, which holds just the required keys; decoding faults
 * are made by removing or replacing one member. Round trips are compared through toJson, so they
 * cover whatever is written.
 */
#include "KivoraCore/Foundation/Json.h"
#include "tests/KivoraCore/Household/HouseholdSamples.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Sorted by name, because the list is compared whole, order included, with the keys of a JSON
// object, which Qt keeps sorted.
const QStringList childKeys{"accessEdit", "archived", "avatar", "brief", "commands", "completed",
                            "destination", "device", "deviceStatus", "generation", "gradeRevision", "hasPIN",
                            "id", "lastReport", "learning", "name", "previousDevice", "reset",
                            "revision", "rewardOverview", "rewardRules", "trend", "tutorial", "viewingPaused"};

QJsonObject minimalChildJson()
{
    // The reset token is in lower case here while encoding writes upper case, so a re-encoded
    // child differs from this object in that one member.
    return QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
                       {"name", "小雨"},
                       {"generation", 1},
                       {"reset", "9a8b7c6d-5e4f-4321-8765-0fedcba98765"},
                       {"revision", 1},
                       {"completed", 0},
                       {"tutorial", false},
                       {"hasPIN", false}};
}

HouseholdChild named(const QString &name, const char *id)
{
    HouseholdChild child;
    child.name = name;
    child.id = uuid(id);
    return child;
}

} // namespace

class HouseholdChildTest : public QObject {
    Q_OBJECT

private slots:
    void fullChildRoundTripsUnderItsKeys()
    {
        const QJsonValue json = sampleChild().toJson();
        QCOMPARE(keysOf(json), childKeys);
        QCOMPARE(json["reset"].toString(), QString("9A8B7C6D-5E4F-4321-8765-0FEDCBA98765"));
        // The photo sits under the name of its case and then under "_0", with its bytes as Base64
        // text.
        QCOMPARE(json["avatar"].toObject(), (QJsonObject{{"photo", QJsonObject{{"_0", "/9j/4A=="}}}}));
        QCOMPARE(HouseholdChild::fromJson(json).toJson(), json);
    }

    void minimalChildDecodesWithEverythingOptionalAbsent()
    {
        const HouseholdChild child = HouseholdChild::fromJson(minimalChildJson());
        QVERIFY(!child.commands && !child.archived && !child.learning && !child.rewardRules && !child.avatar);
        QCOMPARE(child.reset, uuid("9A8B7C6D-5E4F-4321-8765-0FEDCBA98765"));
        QCOMPARE(child.toJson().toObject(), [] {
            QJsonObject expected = minimalChildJson();
            expected["reset"] = "9A8B7C6D-5E4F-4321-8765-0FEDCBA98765";
            return expected;
        }());
    }

    void requiredKeys_data()
    {
        QTest::addColumn<QString>("key");
        // A missing required key is an error even where a plain default would be at hand, such as
        // 0 for completed or false for hasPIN.
        for (const char *key : {"id", "name", "generation", "reset", "revision", "completed", "tutorial", "hasPIN"})
            QTest::newRow(key) << QString(key);
    }

    void requiredKeys()
    {
        QFETCH(QString, key);
        QJsonObject json = minimalChildJson();
        json.remove(key);
        QVERIFY_THROWS_EXCEPTION(DecodingError, HouseholdChild::fromJson(json));
    }

    void wrongMemberFailsTheChild_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // No conversion is tried: the number 1 is not read as true.
        QTest::newRow("hasPIN as number") << "hasPIN" << QJsonValue(1);
        // The device may be absent, but a bad value is not treated as absent; it fails the whole
        // child.
        QTest::newRow("device not a UUID") << "device" << QJsonValue("mac-1");
        QTest::newRow("archived entry without cutover")
            << "archived" << QJsonValue(QJsonArray{QJsonObject{{"device", "C0FFEE00-1234-4ABC-8DEF-001122334455"},
                                                               {"generation", 1}}});
        // An avatar is one case or the other, so an object with both keys has no single reading.
        QTest::newRow("avatar with both cases")
            << "avatar" << QJsonValue(QJsonObject{{"preset", QJsonObject{{"_0", 0}}}, {"photo", QJsonObject{{"_0", ""}}}});
    }

    void wrongMemberFailsTheChild()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QVERIFY_THROWS_EXCEPTION(DecodingError, HouseholdChild::fromJson(with(minimalChildJson(), key, value)));
    }

    void newChildHasAFreshTokenAndTheDefaultRules()
    {
        const HouseholdChild first;
        const HouseholdChild second;
        QVERIFY(!first.reset.isNull() && first.reset != second.reset);
        // A child built in code starts with the default rules, whereas one decoded without
        // rewardRules has none, so decoding must not leave these defaults in place.
        QCOMPARE(first.rewardRules, std::optional(RewardRules()));
        QVERIFY(!first.avatar && !first.device && !first.commands);
    }

    void absentOptionalsAreLeftOut()
    {
        HouseholdChild child = HouseholdChild::fromJson(minimalChildJson());
        const QJsonObject json = child.toJson().toObject();
        QVERIFY(!json.contains("avatar") && !json.contains("device") && !json.contains("rewardRules"));
    }

    void effectiveRules()
    {
        HouseholdChild child = sampleChild();
        QCOMPARE(child.effectiveRules(), sampleRules());
        child.rewardRules.reset();
        QCOMPARE(child.effectiveRules(), RewardRules());
    }

    void hasReport()
    {
        HouseholdChild child = sampleChild();
        QVERIFY(child.hasReport());
        // The other reported members stay set, so this shows that lastReport alone decides.
        child.lastReport.reset();
        QVERIFY(!child.hasReport());
    }

    void summaryKeepsIdentityAndDropsTheRest()
    {
        const HouseholdChild child = sampleChild();
        const HouseholdChild summary = child.summary();
        QCOMPARE(keysOf(summary.toJson()),
                 (QStringList{"avatar", "completed", "destination", "device", "deviceStatus", "generation", "hasPIN",
                              "id", "lastReport", "name", "previousDevice", "reset", "revision", "tutorial",
                              "viewingPaused"}));
        // These two are required keys, so the summary cannot leave them out; it resets them
        // instead of copying the child's values.
        QCOMPARE(summary.completed, 0);
        QCOMPARE(summary.tutorial, false);
        for (const char *kept : {"avatar", "destination", "device", "generation", "hasPIN", "id", "lastReport", "name",
                                 "previousDevice", "reset", "revision", "viewingPaused"})
            QCOMPARE(summary.toJson()[kept], child.toJson()[kept]);

        // The status is kept but thinned: activity becomes one fixed text and freeVideoUsage is
        // dropped.
        DeviceStatus expected = sampleStatus();
        expected.activity = QStringLiteral("在线");
        expected.freeVideoUsage.reset();
        QCOMPARE(summary.deviceStatus, std::optional(expected));
    }

    void summaryWithoutStatusHasNone()
    {
        HouseholdChild child = sampleChild();
        child.deviceStatus.reset();
        QVERIFY(!child.summary().deviceStatus);
    }

    void summaryPauseState_data()
    {
        QTest::addColumn<int>("stored");       // -1: none, 0: false, 1: true
        QTest::addColumn<int>("rulesPaused");  // -1: no stored rules
        QTest::addColumn<int>("expected");
        // A stored false wins even against paused rules. Without a stored value the rules decide,
        // and with neither the summary has no value at all, which is not the same as false.
        QTest::newRow("stored value wins") << 0 << 1 << 0;
        QTest::newRow("from paused rules") << -1 << 1 << 1;
        QTest::newRow("from running rules") << -1 << 0 << 0;
        QTest::newRow("no rules, no value") << -1 << -1 << -1;
    }

    void summaryPauseState()
    {
        QFETCH(int, stored);
        QFETCH(int, rulesPaused);
        QFETCH(int, expected);
        const auto flag = [](int value) { return value < 0 ? std::nullopt : std::optional(value == 1); };
        HouseholdChild child = sampleChild();
        child.viewingPaused = flag(stored);
        if (rulesPaused < 0)
            child.rewardRules.reset();
        else
            child.rewardRules->paused = rulesPaused == 1;
        QCOMPARE(child.summary().viewingPaused, flag(expected));
    }

    void listOrder()
    {
        // Two alike names go by their ids' text; names go by Unicode scalar, where the
        // full-width tilde (U+FF5E) comes before an emoji (U+1F600) although its UTF-16
        // unit is larger than the emoji's first surrogate.
        QList<HouseholdChild> children{
            named(QString::fromUtf8("😀"), "00000000-0000-4000-8000-000000000001"),
            named("小雨", "BBBBBBBB-0000-4000-8000-000000000000"),
            named(QString::fromUtf8("～"), "00000000-0000-4000-8000-000000000002"),
            named("小雨", "AAAAAAAA-0000-4000-8000-000000000000"),
            named("Anna", "FFFFFFFF-0000-4000-8000-000000000000"),
        };
        HouseholdChild::sortByListOrder(children);
        QStringList order;
        for (const HouseholdChild &child : children)
            order << child.name + ":" + child.id.toString(QUuid::WithoutBraces).left(2).toUpper();
        // The two 小雨 children go in as BB, AA and come out as AA, BB. Anna leads in spite of the
        // highest id, since ids count only between equal names.
        QCOMPARE(order, (QStringList{"Anna:FF", "小雨:AA", "小雨:BB", QString::fromUtf8("～:00"), QString::fromUtf8("😀:00")}));
        // A child must not come before itself: sorting needs a strict order, which a comparison by
        // "less or equal" would break.
        QVERIFY(!HouseholdChild::listOrder(children[1], children[1]));
    }

    void listOrderAcrossCompositionCaseAndArrival()
    {
        // "é" precomposed and "e" + combining acute are one name; upper case comes first;
        // the empty name leads; equal children keep the order they were read in.
        const HouseholdChild composed = named(QString::fromUtf8("\u00e9"), "9AAAAAAA-0000-4000-8000-000000000000");
        const HouseholdChild decomposed = named(QString::fromUtf8("e\u0301"), "1AAAAAAA-0000-4000-8000-000000000000");
        // The names are equal once composed, so the ids decide: 1A before 9A.
        QVERIFY(HouseholdChild::listOrder(decomposed, composed));
        QVERIFY(!HouseholdChild::listOrder(composed, decomposed));
        // Z is U+005A and a is U+0061, so no case folding takes place.
        QVERIFY(HouseholdChild::listOrder(named("Zed", "00000000-0000-4000-8000-000000000001"),
                                          named("amy", "00000000-0000-4000-8000-000000000002")));
        // The empty name wins although its id, F0, is above 9A.
        QVERIFY(HouseholdChild::listOrder(named("", "F0000000-0000-4000-8000-000000000000"), composed));

        HouseholdChild twinA = named("Lily", "00000000-0000-4000-8000-00000000000A");
        // The twins share name and id and differ only in revision, so neither comes before the
        // other, and it takes a stable sort to keep 1 ahead of 2.
        HouseholdChild twinB = twinA;
        twinA.revision = 1;
        twinB.revision = 2;
        QList<HouseholdChild> children{twinA, composed, twinB, decomposed};
        QList<HouseholdChild> reversed{decomposed, twinA, composed, twinB};
        HouseholdChild::sortByListOrder(children);
        HouseholdChild::sortByListOrder(reversed);
        QCOMPARE(children[0].revision, 1);
        QCOMPARE(children[1].revision, 2);
        // Both starting orders must give the same ids: Lily twice, then 1A, then 9A.
        for (int i = 0; i < children.size(); ++i)
            QCOMPARE(children[i].id, reversed[i].id);
    }

    void backupRoundTripsUnderItsKeys()
    {
        const QJsonValue json = sampleBackup().toJson();
        QCOMPARE(keysOf(json), (QStringList{"accessEdit", "avatar", "brief", "deviceStatus", "gradeEdit", "history",
                                            "pin", "reset"}));
        QCOMPARE(json["history"].toObject(), sampleHistoryJson(2));
        QCOMPARE(ChildBackup::fromJson(json).toJson(), json);
    }

    void madeBackupHoldsOnlyHistoryPINAndToken()
    {
        // With no PIN passed, the pin key is left out too, so only the two required keys remain.
        const ChildBackup backup = ChildBackup::make(sampleHistory(), std::nullopt, uuid("9A8B7C6D-5E4F-4321-8765-0FEDCBA98765"));
        QCOMPARE(keysOf(backup.toJson()), (QStringList{"history", "reset"}));
        QCOMPARE(ChildBackup::fromJson(backup.toJson()).toJson(), backup.toJson());
    }

    void backupRequiresHistoryAndToken_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("history") << "history";
        QTest::newRow("reset") << "reset";
    }

    void backupRequiresHistoryAndToken()
    {
        QFETCH(QString, key);
        // A backup that lacks its history or token is refused, not read as an empty one.
        QVERIFY_THROWS_EXCEPTION(DecodingError, ChildBackup::fromJson(without(sampleBackup().toJson().toObject(), key)));
    }
};

KIVORA_REGISTER_TEST(HouseholdChildTest)
#include "HouseholdChildTest.moc"
