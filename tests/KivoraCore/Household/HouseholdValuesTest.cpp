/*
 * Checks the household's value types without any cloud: how they decode, what they refuse, how
 * they encode and what they derive from their members. Most cases run a sample through toJson and
 * fromJson and then damage the JSON one key at a time with `with` and `without`. Refused JSON has
 * to throw DecodingError, while a refused device code is a pairing failure with a sentence for the
 * user. The receipt tests go one step further and build a DeviceReceipt from a child's backup and
 * a list of commands. No state is shared between the tests, so their order does not matter.
 */
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/DeviceCode.h"
#include "KivoraCore/Household/DeviceReceipt.h"
#include "KivoraCore/Household/Directory.h"
#include "KivoraCore/Household/Household.h"
#include "KivoraCore/Household/MacAssignment.h"
#include "tests/KivoraCore/Household/HouseholdSamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QTest>

using namespace kivora;
using kivora::test::pairingFailureOf;
using namespace kivora::testing;

namespace {

// Text that does not parse gives an empty object without an error. A typo in a literal therefore
// looks like missing keys, which a test expecting a refusal would accept for the wrong reason.
QJsonObject jsonObject(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The text of sampleDevice's id, kept as a string so that device codes and zone names can be put
// together from it.
const QString macID = QStringLiteral("A1A1A1A1-B2B2-4C3C-8D4D-E5E5E5E5E5E5");

// The first link has a query part, to show that it survives encoding; the second has none.
HouseholdDevice sampleDevice()
{
    return {uuid("A1A1A1A1-B2B2-4C3C-8D4D-E5E5E5E5E5E5"), QStringLiteral("书房的 Mac"), QStringLiteral("_0a1b2c"),
            {{"control", "https://cloud.example/share/c1?x=1"}, {"activity", "https://cloud.example/share/a1"}},
            true};
}

} // namespace

class HouseholdValuesTest : public QObject {
    Q_OBJECT

private slots:
    // Just 7, 8 and 9 are read as 6. The rows for 10 and 0 show that this is no general limit to
    // the range 1 to 6: other values pass unchanged.
    void learningSettingsDecoding_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<qint64>("grade");
        QTest::newRow("grade 8 reads as 6") << jsonObject(R"({"grade":8})") << qint64(6);
        QTest::newRow("grade 7 reads as 6") << jsonObject(R"({"grade":7})") << qint64(6);
        QTest::newRow("grade 9 reads as 6") << jsonObject(R"({"grade":9})") << qint64(6);
        QTest::newRow("grade 10 stays") << jsonObject(R"({"grade":10})") << qint64(10);
        QTest::newRow("grade 0 stays") << jsonObject(R"({"grade":0})") << qint64(0);
        QTest::newRow("grade 6") << jsonObject(R"({"grade":6})") << qint64(6);
    }

    void learningSettingsDecoding()
    {
        QFETCH(QJsonObject, json);
        QFETCH(qint64, grade);
        const LearningSettings settings = LearningSettings::fromJson(json);
        // Compares the whole value, so it also checks that absent members stay unset and do not
        // turn into false.
        QCOMPARE(settings, (LearningSettings{grade, std::nullopt, std::nullopt}));
    }

    void learningSettingsEncoding()
    {
        // A choice that was not made is left out of the JSON, not written as null.
        QCOMPARE(LearningSettings::make(6, std::nullopt).toJson().toObject(), jsonObject(R"({"grade":6})"));
        const LearningSettings both{3, false, true};
        QCOMPARE(both.toJson().toObject(), jsonObject(R"({"grade":3,"readingUnlocked":false,"inputMethod":true})"));
        QCOMPARE(LearningSettings::fromJson(both.toJson()), both);
        // The grade is required, and types are not converted: neither "3" as a grade nor 1 as a
        // yes is accepted.
        QVERIFY_THROWS_EXCEPTION(DecodingError, LearningSettings::fromJson(jsonObject(R"({"inputMethod":true})")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, LearningSettings::fromJson(jsonObject(R"({"grade":"3"})")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, LearningSettings::fromJson(jsonObject(R"({"grade":3,"readingUnlocked":1})")));
    }

    void inputMethodEnabled_data()
    {
        QTest::addColumn<qint64>("grade");
        QTest::addColumn<int>("choice"); // -1: none
        QTest::addColumn<bool>("enabled");
        // Without a choice the grade decides: off in grade 2, on from grade 3. An explicit choice
        // wins in both directions, off in grade 5 and on in grade 1.
        QTest::newRow("grade 2, no choice") << qint64(2) << -1 << false;
        QTest::newRow("grade 3, no choice") << qint64(3) << -1 << true;
        QTest::newRow("grade 5, chosen off") << qint64(5) << 0 << false;
        QTest::newRow("grade 1, chosen on") << qint64(1) << 1 << true;
    }

    void inputMethodEnabled()
    {
        QFETCH(qint64, grade);
        QFETCH(int, choice);
        QFETCH(bool, enabled);
        // A test column cannot easily hold an optional bool, so the int is translated: -1 becomes
        // none, 0 false and 1 true.
        const auto inputMethod = choice < 0 ? std::nullopt : std::optional(choice == 1);
        QCOMPARE(LearningSettings::make(grade, inputMethod).inputMethodEnabled(), enabled);
    }

    void gradesAndTitles()
    {
        QCOMPARE(LearningSettings::grades.front(), 1);
        QCOMPARE(LearningSettings::grades.back(), 6);
        // The expected number is converted because QCOMPARE wants both sides to have the same
        // type.
        QCOMPARE(LearningSettings::grades.size(), size_t(6));
        QCOMPARE(LearningSettings::gradeTitle(1), QString("1 年级"));
        QCOMPARE(LearningSettings::gradeTitle(6), QString("6 年级"));
    }

    // Each flag has its own revision, which rises by one when its value changes. recordChange
    // compares its two arguments with each other, not with what the edit recorded earlier.
    void accessEditRecordsChanges()
    {
        using Flags = LearningAccessEdit::Flags;
        using Choice = LearningAccessEdit::Choice;
        LearningAccessEdit edit;
        edit.recordChange(Flags{}, Flags{true, std::nullopt});
        QCOMPARE(edit, (LearningAccessEdit{Choice{true, 1}, std::nullopt}));
        // Going back to "no choice" is a change too. The value becomes empty, but the revision
        // rises to 2, so the withdrawal stays distinguishable from an edit that never happened.
        edit.recordChange(Flags{true, std::nullopt}, Flags{});
        QCOMPARE(edit, (LearningAccessEdit{Choice{std::nullopt, 2}, std::nullopt}));
        edit.recordChange(Flags{std::nullopt, false}, Flags{std::nullopt, false}); // nothing changed
        QCOMPARE(edit, (LearningAccessEdit{Choice{std::nullopt, 2}, std::nullopt}));
        // Both flags change here. Reading goes from revision 2 to 3; the input method gets its
        // first revision, 1, because the unchanged pair above did not count.
        edit.recordChange(Flags{false, false}, Flags{true, true});
        QCOMPARE(edit, (LearningAccessEdit{Choice{true, 3}, Choice{true, 1}}));
    }

    void accessEditJson()
    {
        const LearningAccessEdit edit{LearningAccessEdit::Choice{std::nullopt, 2}, LearningAccessEdit::Choice{false, 5}};
        // An edit with an empty value is written with its revision alone. That is why the decoder
        // requires the revision and accepts a missing value, as the last check of this test shows.
        QCOMPARE(edit.toJson().toObject(), jsonObject(R"({"reading":{"revision":2},"inputMethod":{"value":false,"revision":5}})"));
        QCOMPARE(LearningAccessEdit::fromJson(edit.toJson()), edit);
        QCOMPARE(LearningAccessEdit::fromJson(jsonObject("{}")), LearningAccessEdit());
        QVERIFY_THROWS_EXCEPTION(DecodingError, LearningAccessEdit::fromJson(jsonObject(R"({"reading":{"value":true}})")));
    }

    void gradeEditJson()
    {
        QCOMPARE(GradeEdit::fromJson(jsonObject(R"({"grade":4,"revision":3})")), (GradeEdit{4, 3}));
        QCOMPARE((GradeEdit{4, 3}).toJson().toObject(), jsonObject(R"({"grade":4,"revision":3})"));
        // Unlike an access choice, a grade edit has no "withdrawn" state, so both members are
        // required.
        QVERIFY_THROWS_EXCEPTION(DecodingError, GradeEdit::fromJson(jsonObject(R"({"grade":4})")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, GradeEdit::fromJson(jsonObject(R"({"revision":3})")));
    }

    void householdDeviceJson()
    {
        const QJsonObject encoded = sampleDevice().toJson().toObject();
        QCOMPARE(keysOf(encoded), (QStringList{"account", "id", "legacy", "links", "name"}));
        QCOMPARE(encoded["links"].toObject()["control"].toString(), QString("https://cloud.example/share/c1?x=1"));
        QCOMPARE(HouseholdDevice::fromJson(encoded), sampleDevice());
        const HouseholdDevice added{uuid("A1A1A1A1-B2B2-4C3C-8D4D-E5E5E5E5E5E5"), "Mac", "_acc", {}, false};
        // A device without links writes an empty object and does not drop the key. The decoder
        // refuses a device without "links", so leaving it out would make the record unreadable.
        QCOMPARE(added.toJson()["links"].toObject(), QJsonObject());
    }

    void householdDeviceRefusals_data()
    {
        QTest::addColumn<QJsonObject>("json");
        const QJsonObject device = sampleDevice().toJson().toObject();
        // One row per member: each of the five is required, even `legacy` and an empty set of
        // links.
        for (const char *key : {"id", "name", "account", "links", "legacy"})
            QTest::addRow("without %s", key) << without(device, key);
        // The next rows keep all members and spoil one value. A single bad link is enough to
        // refuse the whole device.
        QTest::newRow("link not an address") << with(device, "links", QJsonObject{{"control", "not an address"}});
        QTest::newRow("empty link") << with(device, "links", QJsonObject{{"control", ""}});
        QTest::newRow("link as number") << with(device, "links", QJsonObject{{"control", 1}});
        QTest::newRow("legacy as text") << with(device, "legacy", "true");
    }

    void householdDeviceRefusals()
    {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(DecodingError, HouseholdDevice::fromJson(json));
    }

    void directoryJson()
    {
        const Directory directory{uuid("00112233-4455-4677-8899-AABBCCDDEEFF"), "王家", {sampleDevice()}};
        const QJsonObject encoded = directory.toJson().toObject();
        QCOMPARE(keysOf(encoded), (QStringList{"devices", "id", "name"}));
        QCOMPARE(Directory::fromJson(encoded), directory);
        // A directory without computers still needs the key with an empty array; a missing one is
        // an error, not an empty list.
        QVERIFY_THROWS_EXCEPTION(DecodingError, Directory::fromJson(without(encoded, "devices")));
    }

    void archivedMacJson()
    {
        // The device id is given in lower case. It comes back in upper case, both in id(), where
        // "-3" is the generation, and in the encoded JSON, which also leaves out the four unset
        // members.
        const ArchivedMac minimal = ArchivedMac::fromJson(
            jsonObject(R"({"device":"c0ffee00-1234-4abc-8def-001122334455","generation":3,"cutover":731500000.75})"));
        QVERIFY(!minimal.lateBalance && !minimal.recentLateEvents && !minimal.lateEvents && !minimal.checkedAt);
        QCOMPARE(minimal.id(), QString("C0FFEE00-1234-4ABC-8DEF-001122334455-3"));
        QCOMPARE(minimal.toJson().toObject(),
                 jsonObject(R"({"device":"C0FFEE00-1234-4ABC-8DEF-001122334455","generation":3,"cutover":731500000.75})"));

        const QJsonObject full = sampleArchivedMac().toJson().toObject();
        QCOMPARE(keysOf(full), (QStringList{"checkedAt", "cutover", "device", "generation", "lateBalance", "lateEvents",
                                            "recentLateEvents"}));
        QCOMPARE(ArchivedMac::fromJson(full), sampleArchivedMac());
        // The cutover belongs to the required part, together with the device and the generation
        // used in the minimal form above.
        QVERIFY_THROWS_EXCEPTION(DecodingError, ArchivedMac::fromJson(without(full, "cutover")));
    }

    // Both the backup's report and the receipt are of generation 2, so everything taken from the
    // report has to appear in the receipt.
    void receiptFromABackupOfTheCurrentGeneration()
    {
        const ChildBackup backup = sampleBackup(2);
        // The same command under another id. The report's events do not name it, so it must be
        // missing from the completed ones although it is passed in with the first.
        RewardCommand other = sampleCommand();
        other.id = uuid("DDDDDDDD-0000-4000-8000-000000000000");
        const DeviceReceipt receipt = DeviceReceipt::make(backup, 2, {sampleCommand(), other});

        QCOMPARE(receipt.avatar, backup.avatar);
        QCOMPARE(receipt.reset, backup.reset);
        QCOMPARE(receipt.gradeEdit, backup.gradeEdit);
        QCOMPARE(receipt.accessEdit, backup.accessEdit);
        QVERIFY(receipt.hasPIN);
        // The receipt passes on a reduced status: the activity text becomes a plain "online" and
        // the video usage is dropped, while the other members stay as in the backup.
        DeviceStatus online = sampleStatus();
        online.activity = QStringLiteral("在线");
        online.freeVideoUsage.reset();
        QCOMPARE(receipt.status, std::optional(online));
        QCOMPARE(receipt.viewingPause->toJson(), sampleReport().viewingPause->toJson());
        QCOMPARE(receipt.learningEdit->toJson(), sampleReport().learningEdit->toJson());
        // Only the command the report's events name.
        QCOMPARE(receipt.completedCommands, QSet<QUuid>{sampleCommand().id});
    }

    // A report that does not belong to the wanted generation must have the same effect as none at
    // all.
    void receiptWithoutACurrentReport_data()
    {
        QTest::addColumn<int>("reportGeneration"); // -1: no report
        QTest::newRow("report of another generation") << 1;
        QTest::newRow("no report") << -1;
    }

    void receiptWithoutACurrentReport()
    {
        QFETCH(int, reportGeneration);
        // For -1 the backup is built with the current generation and its report removed
        // afterwards, so the missing report is the cause and not a wrong number.
        ChildBackup backup = sampleBackup(reportGeneration < 0 ? 2 : reportGeneration);
        if (reportGeneration < 0)
            backup.history.rewardReport.reset();
        // PIN and status do not come from the report. They are removed as well, to cover the
        // receipt's empty values for them in the same run.
        backup.pin.reset();
        backup.deviceStatus.reset();
        const DeviceReceipt receipt = DeviceReceipt::make(backup, 2, {sampleCommand()});
        QVERIFY(!receipt.viewingPause && !receipt.learningEdit && !receipt.status);
        // The command passed in is the one the sample report names. It still does not count as
        // completed, because that report is of generation 1, not 2, or is gone.
        QVERIFY(receipt.completedCommands.isEmpty());
        QVERIFY(!receipt.hasPIN);
    }

    void receiptJson()
    {
        DeviceReceipt receipt = DeviceReceipt::make(sampleBackup(2), 2, {sampleCommand()});
        // A second id, so that the order of the encoded list can be checked.
        receipt.completedCommands.insert(uuid("11111111-0000-4000-8000-000000000000"));
        const QJsonObject encoded = receipt.toJson().toObject();
        QCOMPARE(keysOf(encoded), (QStringList{"accessEdit", "avatar", "completedCommands", "gradeEdit", "hasPIN",
                                               "learningEdit", "reset", "status", "viewingPause"}));
        // QSet has no fixed order, so the encoder has to sort: 0B5C... comes before 1111...,
        // although it was inserted first only by chance of this test. Unsorted output could differ
        // between runs for equal receipts.
        QCOMPARE(encoded["completedCommands"].toArray(),
                 (QJsonArray{"0B5C1F0E-8C1A-4E51-9E55-6B2F3C4D5E6F", "11111111-0000-4000-8000-000000000000"}));
        const DeviceReceipt decoded = DeviceReceipt::fromJson(encoded);
        QCOMPARE(decoded.completedCommands, receipt.completedCommands);
        // Encoding the decoded receipt again covers the members that are not compared one by one
        // here.
        QCOMPARE(decoded.toJson().toObject(), encoded);

        // The smallest valid receipt. An empty list of completed commands is written out, since
        // the key is required; the unset members do not reappear.
        const QJsonObject minimal =
            jsonObject(R"({"reset":"9A8B7C6D-5E4F-4321-8765-0FEDCBA98765","hasPIN":false,"completedCommands":[]})");
        QCOMPARE(DeviceReceipt::fromJson(minimal).toJson().toObject(), minimal);
        for (const char *key : {"reset", "hasPIN", "completedCommands"})
            QVERIFY_THROWS_EXCEPTION(DecodingError, DeviceReceipt::fromJson(without(minimal, key)));
    }

    void historyRoundTripsExactly()
    {
        const QJsonObject original = sampleHistoryJson(2);
        const TrainingHistory history = TrainingHistory::fromJson(original);
        QVERIFY(history.rewardReport);
        QCOMPARE(history.rewardReport->generation, 2);
        const QByteArray text = Json::serialize(history.toJson());
        // Looks for the digits in the text itself. Had the number passed through a double, the
        // text would end in 992, and comparing two equally rounded values would not reveal it.
        QVERIFY(text.contains("9007199254740993"));
        QCOMPARE(Json::parse(text).toObject(), original);
        for (const char *key : {"tutorial", "rounds", "completedAt"})
            QVERIFY_THROWS_EXCEPTION(DecodingError, TrainingHistory::fromJson(without(original, key)));
        QVERIFY_THROWS_EXCEPTION(DecodingError, TrainingHistory::fromJson(with(original, "rounds", QJsonObject())));
        // The report inside the history is decoded with it and not carried along unread, so a bad
        // report makes the whole history unreadable.
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 TrainingHistory::fromJson(with(original, "rewardReport", QJsonObject{{"events", 1}})));
    }

    // An empty account column marks a code that must be refused. This is free to use as a mark
    // because a code with an empty account is itself refused.
    void deviceCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("account"); // empty: refused
        QTest::newRow("plain") << "KV2." + macID + "._abc" << "_abc";
        QTest::newRow("blanks around") << "  KV2." + macID + "._abc\n" << "_abc";
        QTest::newRow("lower-case id") << "KV2." + macID.toLower() + "._abc" << "_abc";
        // The first two dots separate the parts, and the rest belongs to the account: ".a.b" after
        // the id gives "a.b".
        QTest::newRow("account with dots") << "KV2." + macID + ".a.b" << "a.b";
        QTest::newRow("empty account") << "KV2." + macID + "." << "";
        QTest::newRow("two parts") << "KV2." + macID << "";
        QTest::newRow("lower-case version") << "kv2." + macID + "._abc" << "";
        QTest::newRow("older version") << "KV1." + macID + "._abc" << "";
        QTest::newRow("id not a UUID") << "KV2.mac-1._abc" << "";
        // QUuid::fromString accepts braces, so the parser needs a stricter check of its own to
        // refuse this one.
        QTest::newRow("braced id") << "KV2.{" + macID + "}._abc" << "";
        QTest::newRow("empty") << "" << "";
    }

    void deviceCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, account);
        if (account.isEmpty()) {
            // Every refused row gives the same sentence, whichever part of the code is wrong.
            QCOMPARE(pairingFailureOf([&] { parseDeviceCode(code); }), QString("请从电脑的「家庭配对」复制完整的本机设备码。"));
            return;
        }
        // The ids are compared as UUIDs and not as text, so the row with the lower-case id expects
        // the same result.
        QCOMPARE(parseDeviceCode(code), (DeviceCode{QUuid::fromString(macID), account}));
    }

    void householdDerivedValues()
    {
        Household household;
        household.id = uuid("00112233-4455-4677-8899-aabbccddeeff");
        household.cloudOwner = QStringLiteral("_owner");
        household.zone = CloudZoneID{QStringLiteral("KivoraParents"), QStringLiteral("_owner")};
        const PINBinding binding = household.pinBinding();
        // The binding's name uses the upper-case form of the id, although the household's was
        // given in lower case. Two spellings of one household must not lead to two bindings.
        QCOMPARE(binding, (PINBinding{"admin-00112233-4455-4677-8899-AABBCCDDEEFF", "", household.zone, household.id}));

        HouseholdDevice device = sampleDevice();
        device.account = QStringLiteral("_owner");
        // The comparison is with the household's cloudOwner. A computer signed in to the owner's
        // account is not a foreign one; any different account makes it one.
        QVERIFY(!household.isOtherAccountDevice(device));
        device.account = QStringLiteral("_child");
        QVERIFY(household.isOtherAccountDevice(device));
    }

    void assignmentZones_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("shared");
        QTest::newRow("current-user placeholder") << "__defaultOwner__" << false;
        // Even the user's own record name counts as shared. The test is on the placeholder's text,
        // without asking which account is signed in.
        QTest::newRow("own record name") << "_me" << true;
        QTest::newRow("another account") << "_parent" << true;
    }

    void assignmentZones()
    {
        QFETCH(QString, owner);
        QFETCH(bool, shared);
        MacAssignment assignment;
        // The activity zone is the only member set, so both answers are drawn from its owner name.
        assignment.activity = CloudZoneID{"KVActivity-" + macID, owner};
        QCOMPARE(assignment.isSharedZone(), shared);
        QCOMPARE(assignment.zoneOwner(), owner);
    }
};

KIVORA_REGISTER_TEST(HouseholdValuesTest)
#include "HouseholdValuesTest.moc"
