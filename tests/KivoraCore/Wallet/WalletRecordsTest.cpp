/*
 * Pins down the JSON form of the wallet records and the spelling of wallet event ids. Sample
 * records are encoded and then either decoded again or compared with fixed key lists, stored words
 * and, for one event, the exact bytes. For refusals, a data function supplies broken JSON, much of
 * it made by editing an encoded sample, and the test looks up a decoder by record name and expects
 * a DecodingError. The tests share no changing state, since the decoder table is static but
 * constant.
 */
#include "KivoraCore/Wallet/WalletEventID.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <concepts>
#include <functional>
#include <map>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// Encodes to JSON text and back, as a record travels through a database column.
template <class T>
T throughText(const T &value)
{
    // Going through text also exercises how numbers and strings are written and parsed, which
    // passing the QJsonValue straight to fromJson() would skip.
    return T::fromJson(Json::parse(Json::serialize(value.toJson())));
}

// The JSON comparison works for records without an equality operator; where a type has one, the
// values themselves are compared too. The JSON is compared first because a failure there prints
// both sides. By default a failed check returns from this helper alone, so later calls in the same
// test still run.
template <class T>
void checkRoundTrip(const T &value)
{
    const T decoded = throughText(value);
    QCOMPARE(decoded.toJson(), value.toJson());
    if constexpr (std::equality_comparable<T>)
        QVERIFY(decoded == value);
}

// Expected lists must be written in this sort order, which places capitals before small letters:
// "pauseRevision" comes before "paused" because 'R' sorts before 'd'. A value that is not an
// object gives an empty list.
QStringList sortedKeys(const QJsonValue &value)
{
    QStringList keys = value.toObject().keys();
    keys.sort();
    return keys;
}

// Drops the decoded record, because the refusal tests care only whether decoding throws. This also
// gives the different record types one common signature, so they fit in a single table.
template <class T>
void decode(const QJsonValue &json)
{
    T::fromJson(json);
}

// Maps the text in the "record" column of the refusal rows to a decoder. A new record type needs
// an entry here before a row can name it. The table is built on the first call and then shared.
const std::map<QString, std::function<void(const QJsonValue &)>> &decoders()
{
    static const std::map<QString, std::function<void(const QJsonValue &)>> table{
        {QStringLiteral("WalletEvent"), decode<WalletEvent>},
        {QStringLiteral("GiftItem"), decode<GiftItem>},
        {QStringLiteral("GiftOrder"), decode<GiftOrder>},
        {QStringLiteral("RewardCommand"), decode<RewardCommand>},
        {QStringLiteral("RewardRules"), decode<RewardRules>},
        {QStringLiteral("GamePrize"), decode<GamePrize>},
        {QStringLiteral("GameRewards"), decode<GameRewards>},
        {QStringLiteral("FreeVideoUsage"), decode<FreeVideoUsage>},
        {QStringLiteral("RewardReport"), decode<RewardReport>},
        {QStringLiteral("RewardOverview"), decode<RewardOverview>},
        {QStringLiteral("AppliedRewards"), decode<AppliedRewards>},
        {QStringLiteral("LearningRewardSettings"), decode<LearningRewardSettings>},
    };
    return table;
}

// A value that is not an object becomes an empty object instead of an error, so a wrongly encoded
// record shows up later as missing keys.
QJsonObject object(const QJsonValue &value)
{
    return value.toObject();
}

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which Qt Test
// then runs once for each row. QFETCH finds a value by column name, so the names and types in both
// slots must agree.
class WalletRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void everyRecordRoundTripsWithEveryMemberPresent()
    {
        checkRoundTrip(sampleEvent());
        checkRoundTrip(sampleGift());
        checkRoundTrip(sampleOrder());
        checkRoundTrip(sampleSite());
        checkRoundTrip(sampleCommand());
        checkRoundTrip(sampleRules());
        checkRoundTrip(sampleLearningRewards());
        checkRoundTrip(sampleLearningSettings());
        // Pairing a filled record with a default one takes both forms through the same edit; the
        // catalog edit below does likewise.
        checkRoundTrip(LearningRewardEdit{sampleLearningSettings(), LearningRewardSettings{}});
        checkRoundTrip(sampleCatalog());
        checkRoundTrip(RewardCatalogEdit{sampleCatalog(), RewardCatalog{}});
        checkRoundTrip(sampleGameRewards());
        checkRoundTrip(GameRewardResult{3, QStringLiteral("围棋胜利")});
        checkRoundTrip(FreeVideoUsage{DateInterval{Date(731692800), 86400}, 125000, 60});
        checkRoundTrip(ViewingPauseEdit{true, 3});
        // The fraction .125 is one eighth, which a binary floating point number holds exactly, so
        // the comparison needs no tolerance.
        checkRoundTrip(AppliedRewards{sampleRules(), 4, 2, Date(730000000.125)});
        checkRoundTrip(sampleReport());
        checkRoundTrip(sampleOverview());
    }

    void walletEventIsWrittenUnderItsExactKeys()
    {
        WalletEvent event = sampleEvent();
        // This case is chosen because its stored word, "exam", differs from its name; the expected
        // text would expose an encoder that wrote the case name.
        event.kind = WalletEvent::Kind::historicalPaper;
        const QByteArray expected = "{\"commandID\":\"0B5C1F0E-8C1A-4E51-9E55-6B2F3C4D5E6F\",\"date\":731752200.25,"
                                    "\"day\":\"2024-03-10\",\"generation\":2,"
                                    "\"id\":\"parent_cmd:0B5C1F0E-8C1A-4E51-9E55-6B2F3C4D5E6F\",\"kind\":\"exam\","
                                    "\"note\":\"家长调整\",\"seconds\":0,\"stars\":-5}";
        // Sorted keys give the text one fixed order, so it can be compared byte for byte. The
        // comparison also settles that the note is written as plain UTF-8 and that a zero
        // "seconds" is still written.
        QCOMPARE(Json::serialize(event.toJson(), {.sortedKeys = true, .withoutEscapingSlashes = true}), expected);
    }

    void absentCommandIDIsLeftOutAndNullReadsAsAbsent()
    {
        // Writing and reading are checked separately: an absent id produces no key at all, while a
        // key that is present with null is still accepted and read as absent.
        WalletEvent event = sampleEvent();
        event.commandID.reset();
        QVERIFY(!object(event.toJson()).contains(QStringLiteral("commandID")));

        const QJsonObject withNull = with(object(sampleEvent().toJson()), QStringLiteral("commandID"), QJsonValue::Null);
        QCOMPARE(WalletEvent::fromJson(withNull).commandID, std::nullopt);
    }

    void eventsDifferingOnlyInTheirNoteAreNotEqual()
    {
        WalletEvent other = sampleEvent();
        // One added character is the sole difference, so this fails if equality leaves the note
        // out.
        other.note += u'。';
        QVERIFY(!(other == sampleEvent()));
    }

    void eventKindsUseTheirStoredRawValues_data()
    {
        QTest::addColumn<WalletEvent::Kind>("kind");
        QTest::addColumn<QString>("raw");
        using K = WalletEvent::Kind;
        // Most words equal the case name, but the four historical cases are stored as "camp",
        // "exam", "correction" and "review". Renaming a case must not change its word, or entries
        // already stored could no longer be read.
        const std::pair<K, const char *> kinds[] = {
            {K::typing, "typing"}, {K::reading, "reading"}, {K::lesson, "lesson"}, {K::vocabulary, "vocabulary"},
            {K::adjustment, "adjustment"}, {K::redeem, "redeem"}, {K::watch, "watch"}, {K::order, "order"},
            {K::refund, "refund"}, {K::gameWin, "gameWin"}, {K::catalog, "catalog"}, {K::delivery, "delivery"},
            {K::endViewing, "endViewing"}, {K::localPause, "localPause"}, {K::localResume, "localResume"},
            {K::security, "security"}, {K::historicalBonus, "camp"}, {K::historicalPaper, "exam"},
            {K::historicalCorrection, "correction"}, {K::historicalReview, "review"},
        };
        for (const auto &[kind, raw] : kinds)
            QTest::newRow(raw) << kind << QString::fromLatin1(raw);
    }

    void eventKindsUseTheirStoredRawValues()
    {
        QFETCH(WalletEvent::Kind, kind);
        QFETCH(QString, raw);
        WalletEvent event = sampleEvent();
        event.kind = kind;
        // The first check covers the written word; the next one reads that word back and expects
        // the same case.
        QCOMPARE(object(event.toJson()).value(QStringLiteral("kind")).toString(), raw);
        QVERIFY(throughText(event) == event);
    }

    void orderStatusesUseTheirStoredWordsAndStatusLines_data()
    {
        // "raw" is the word stored in the JSON and "line" is the text from statusText(). They
        // coincide for a delivered order but differ for the other two, so one cannot stand in for
        // the other.
        QTest::addColumn<GiftOrder::Status>("status");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("line");
        QTest::newRow("pending") << GiftOrder::Status::pending << QStringLiteral("待交付")
                                 << QStringLiteral("已兑换 · 待交付");
        QTest::newRow("delivered") << GiftOrder::Status::delivered << QStringLiteral("已交付")
                                   << QStringLiteral("已交付");
        QTest::newRow("returned") << GiftOrder::Status::returned << QStringLiteral("已退回")
                                  << QStringLiteral("已退券");
    }

    void orderStatusesUseTheirStoredWordsAndStatusLines()
    {
        QFETCH(GiftOrder::Status, status);
        QFETCH(QString, raw);
        QFETCH(QString, line);
        GiftOrder order = sampleOrder();
        // Only the status changes, so the rest of the sample order must come through the round
        // trip untouched in each row.
        order.status = status;
        QCOMPARE(object(order.toJson()).value(QStringLiteral("status")).toString(), raw);
        QCOMPARE(order.statusText(), line);
        QVERIFY(throughText(order) == order);
    }

    void commandActionsIncludingRetiredOnesDecode_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<RewardCommand::Action>("action");
        QTest::addColumn<bool>("retired");
        using A = RewardCommand::Action;
        QTest::newRow("editCatalog") << QStringLiteral("editCatalog") << A::editCatalog << false;
        QTest::newRow("adjust") << QStringLiteral("adjust") << A::adjust << false;
        QTest::newRow("deliver") << QStringLiteral("deliver") << A::deliver << false;
        QTest::newRow("refund") << QStringLiteral("refund") << A::refund << false;
        QTest::newRow("endViewing") << QStringLiteral("endViewing") << A::endViewing << false;
        QTest::newRow("resetMacPIN") << QStringLiteral("resetMacPIN") << A::resetMacPIN << false;
        // The retired actions keep their old stored words although their case names differ:
        // "reviewGrade" is read as retiredGradeReview. Commands written with these words therefore
        // still decode, and isRetired() tells them apart.
        QTest::newRow("reviewGrade") << QStringLiteral("reviewGrade") << A::retiredGradeReview << true;
        QTest::newRow("restoreQuestion") << QStringLiteral("restoreQuestion") << A::retiredRestore << true;
        QTest::newRow("rejectQuestion") << QStringLiteral("rejectQuestion") << A::retiredRejection << true;
    }

    void commandActionsIncludingRetiredOnesDecode()
    {
        QFETCH(QString, raw);
        QFETCH(RewardCommand::Action, action);
        QFETCH(bool, retired);
        // The word is put into the JSON by hand, so decoding is tested against fixed text and not
        // against the encoder's own output.
        const QJsonObject json = with(object(sampleCommand().toJson()), QStringLiteral("action"), raw);
        const RewardCommand command = RewardCommand::fromJson(json);
        QCOMPARE(command.action, action);
        QCOMPARE(command.isRetired(), retired);
        // Encoding again must give the word that was read, which keeps a retired action from
        // turning into another one when it is saved.
        QCOMPARE(object(command.toJson()).value(QStringLiteral("action")).toString(), raw);
    }

    void commandCarriesItsPayloadsUnderTheirKeys()
    {
        const QJsonObject json = object(sampleCommand().toJson());
        QCOMPARE(sortedKeys(json), (QStringList{"action", "amount", "catalogEdit", "id", "newPIN", "orderID", "reason"}));
        // Salt and digest travel as Base64 text of 16 and 32 raw bytes. Comparing the whole object
        // also rules out further keys beside them.
        QCOMPARE(json.value(QStringLiteral("newPIN")).toObject(),
                 (QJsonObject{{"salt", QString::fromLatin1(QByteArray(16, 's').toBase64())},
                              {"digest", QString::fromLatin1(QByteArray(32, 'd').toBase64())}}));
        QCOMPARE(sortedKeys(json.value(QStringLiteral("catalogEdit"))), (QStringList{"after", "before"}));

        // Each without() works on the result of the inner one, so the three optional payloads are
        // gone together while the required keys remain.
        const RewardCommand bare = RewardCommand::fromJson(
            without(without(without(json, QStringLiteral("orderID")), QStringLiteral("catalogEdit")),
                    QStringLiteral("newPIN")));
        QVERIFY(!bare.orderID && !bare.catalogEdit && !bare.newPIN);
    }

    void rulesUseTheirHistoricalKeys()
    {
        const QJsonObject json = object(sampleRules().toJson());
        // A full sample is used so that the optional keys appear too; the next test removes them.
        // Some keys differ from the member names: "entries" holds legacyEntries and "lessonCap"
        // holds vocabularyCap.
        QCOMPARE(sortedKeys(json),
                 (QStringList{"bankMinutes", "closes", "entries", "freeVideoLimitMinutes", "gameRewards", "gifts",
                              "learningCap", "learningValues", "lessonCap", "opens", "pauseRevision", "paused",
                              "starPrice", "typingCap", "videoSites", "weekdayMinutes", "weekendMinutes", "zone"}));
        // This is the vocabulary cap under its older key; the next test reads the same 15 back
        // through vocabularyCap.
        QCOMPARE(json.value(QStringLiteral("lessonCap")).toInteger(), 15);
        QCOMPARE(json.value(QStringLiteral("entries")).toArray().size(), 1);
        QCOMPARE(json.value(QStringLiteral("videoSites")).toArray().first().toObject().value(QStringLiteral("id")),
                 QJsonValue(QStringLiteral("11111111-2222-4333-8444-555555555555")));
    }

    void rulesWithoutOptionalKeysDecodeWithThoseAbsent()
    {
        QJsonObject json = object(sampleRules().toJson());
        // These six keys may be missing. They are removed together, so the remaining twelve must
        // be enough to decode the rules.
        for (const char *key : {"videoSites", "entries", "gameRewards", "learningValues", "freeVideoLimitMinutes",
                                "pauseRevision"})
            json.remove(QLatin1String(key));
        const RewardRules rules = RewardRules::fromJson(json);
        QVERIFY(!rules.videoSites && !rules.legacyEntries && !rules.gameRewards && !rules.learningValues
                && !rules.freeVideoLimitMinutes && !rules.pauseRevision);
        // The cap still arrives, since "lessonCap" was not among the removed keys.
        QCOMPARE(rules.vocabularyCap, 15);
        // Encoding must not bring the removed keys back as null or as defaults, so the result has
        // to equal the reduced object.
        QCOMPARE(RewardRules::fromJson(rules.toJson()).toJson(), QJsonValue(json));
    }

    void learningSettingsWriteTheVocabularyCapUnderItsOwnName()
    {
        // The same cap has a different key here than in RewardRules, which writes "lessonCap". The
        // two encoders must not share one key name for it.
        const QJsonObject json = object(sampleLearningSettings().toJson());
        QCOMPARE(sortedKeys(json), (QStringList{"awards", "learningCap", "typingCap", "vocabularyCap", "zone"}));
        QCOMPARE(json.value(QStringLiteral("vocabularyCap")).toInteger(), 15);
    }

    void emptyPrizeTableDecodesAsNoPrizes()
    {
        // An empty table is valid and not an error, and together with a daily limit of 5 it counts
        // as the default.
        const GameRewards rewards = GameRewards::fromJson(QJsonObject{{"dailyLimit", 5}, {"games", QJsonObject()}});
        QVERIFY(rewards.games.isEmpty());
        QVERIFY(rewards.isDefault());
    }

    void dateIntervalUsesTheStandardKeys()
    {
        // The three values use different units: the interval is in seconds, the watched time in
        // milliseconds and the limit in minutes.
        const FreeVideoUsage usage{DateInterval{Date(731692800), 86400}, 125000, 60};
        QCOMPARE(usage.toJson(), QJsonValue(QJsonObject{
                                     {"familyDay", QJsonObject{{"start", 731692800.0}, {"duration", 86400.0}}},
                                     {"watchedMilliseconds", 125000},
                                     {"limitMinutes", 60}}));
        // The end is not stored but follows from start and duration: 731692800 + 86400 =
        // 731779200.
        QCOMPARE(usage.familyDay.end(), Date(731779200));
    }

    void optionalMembersAreLeftOutWhenAbsent()
    {
        // The two members given as {} leave no key behind, while the stock of 0 is still written:
        // zero is a value, not an absence.
        QCOMPARE(sortedKeys(GiftItem{sampleGift().id, QStringLiteral("书"), {}, 1, {}, 0}.toJson()),
                 (QStringList{"id", "name", "price", "stock"}));
        // Default-constructed records show which keys are written in any case. Optional ones such
        // as the report's "wish" do not appear.
        QCOMPARE(sortedKeys(RewardReport{}.toJson()), (QStringList{"events", "generation", "orders", "revision"}));
        QCOMPARE(sortedKeys(AppliedRewards{}.toJson()), (QStringList{"generation", "revision", "rules"}));
        QCOMPARE(sortedKeys(RewardOverview{}.toJson()),
                 (QStringList{"balance", "day", "earned", "entries", "generation", "observedAt", "orders", "revision",
                              "seconds", "watched"}));
        QCOMPARE(sortedKeys(RewardCatalog{}.toJson()),
                 (QStringList{"bankMinutes", "closes", "entries", "gifts", "opens", "starPrice", "weekdayMinutes",
                              "weekendMinutes"}));
    }

    void decodingRefusesWhatTheRecordCannotHold_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QJsonValue>("json");

        // Valid encoded records are the starting point, and a row usually changes one thing, so a
        // refusal can be traced to that change. If a sample stopped being valid, its rows could
        // pass for the wrong reason.
        const QJsonObject event = object(sampleEvent().toJson());
        QTest::newRow("event without generation") << "WalletEvent" << QJsonValue(without(event, "generation"));
        for (const char *key : {"id", "kind", "date", "day", "stars", "seconds", "note"})
            QTest::addRow("event without %s", key) << "WalletEvent" << QJsonValue(without(event, key));
        // Stored words are accepted, case names are not: this kind is stored as "camp", so
        // "historicalBonus" must be refused.
        QTest::newRow("event kind named after the case") << "WalletEvent" << QJsonValue(with(event, "kind", "historicalBonus"));
        QTest::newRow("event kind unknown") << "WalletEvent" << QJsonValue(with(event, "kind", "bonus"));
        QTest::newRow("event stars as text") << "WalletEvent" << QJsonValue(with(event, "stars", "5"));
        // A fraction must be refused and not rounded or cut to 1 or 2 stars.
        QTest::newRow("event stars fractional") << "WalletEvent" << QJsonValue(with(event, "stars", 1.5));
        QTest::newRow("event command id not a UUID") << "WalletEvent" << QJsonValue(with(event, "commandID", "x"));
        QTest::newRow("event as array") << "WalletEvent" << QJsonValue(QJsonArray{event});

        const QJsonObject command = object(sampleCommand().toJson());
        // Matching is case-sensitive; the valid word is "reviewGrade".
        QTest::newRow("action differing in case") << "RewardCommand" << QJsonValue(with(command, "action", "ReviewGrade"));
        // This is the name of a case, whereas the stored word is "restoreQuestion".
        QTest::newRow("action unknown") << "RewardCommand" << QJsonValue(with(command, "action", "retiredRestore"));
        QTest::newRow("command without amount") << "RewardCommand" << QJsonValue(without(command, "amount"));
        // The PIN as a whole is optional, but once present it needs both parts.
        QTest::newRow("command PIN without digest")
            << "RewardCommand"
            << QJsonValue(with(command, "newPIN", QJsonObject{{"salt", QString::fromLatin1(QByteArray(16, 's').toBase64())}}));

        const QJsonObject order = object(sampleOrder().toJson());
        // Neither the case name nor the display line may stand in for the stored word, which is
        // "已退回" for this status.
        QTest::newRow("status named after the case") << "GiftOrder" << QJsonValue(with(order, "status", "returned"));
        QTest::newRow("status as its line") << "GiftOrder" << QJsonValue(with(order, "status", "已退券"));
        QTest::newRow("order without message") << "GiftOrder" << QJsonValue(without(order, "message"));
        // The gap is inside the nested gift, so the failure has to pass up through the order.
        QTest::newRow("order gift without stock")
            << "GiftOrder" << QJsonValue(with(order, "gift", without(object(sampleGift().toJson()), "stock")));

        const QJsonObject gift = object(sampleGift().toJson());
        QTest::newRow("gift thumbnail not Base64") << "GiftItem" << QJsonValue(with(gift, "thumbnail", "***"));
        QTest::newRow("gift price as text") << "GiftItem" << QJsonValue(with(gift, "price", "30"));

        const QJsonObject rules = object(sampleRules().toJson());
        // The value is there, but under the key that the learning settings use. The rules must not
        // accept it as a substitute.
        QTest::newRow("rules with vocabularyCap instead of lessonCap")
            << "RewardRules" << QJsonValue(with(without(rules, "lessonCap"), "vocabularyCap", 15));
        QTest::newRow("rules without paused") << "RewardRules" << QJsonValue(without(rules, "paused"));
        QTest::newRow("rules without gifts") << "RewardRules" << QJsonValue(without(rules, "gifts"));
        // "videoSites" may be left out, but a site that is listed must be complete.
        QTest::newRow("rules with a bad site")
            << "RewardRules" << QJsonValue(with(rules, "videoSites", QJsonArray{without(object(sampleSite().toJson()), "hosts")}));

        const QJsonObject prize = object(GamePrize{true, 1, 2}.toJson());
        for (const char *key : {"enabled", "medium", "high"})
            QTest::addRow("prize without %s", key) << "GamePrize" << QJsonValue(without(prize, key));
        QTest::newRow("prize table as array")
            << "GameRewards" << QJsonValue(QJsonObject{{"dailyLimit", 5}, {"games", QJsonArray()}});

        const QJsonObject usage = object(FreeVideoUsage{DateInterval{Date(0), 86400}, 0, 60}.toJson());
        QTest::newRow("interval without duration")
            << "FreeVideoUsage" << QJsonValue(with(usage, "familyDay", QJsonObject{{"start", 0}}));
        // With start 0 and duration -1 the end would lie one second before the start.
        QTest::newRow("interval ending before it starts")
            << "FreeVideoUsage" << QJsonValue(with(usage, "familyDay", QJsonObject{{"start", 0}, {"duration", -1}}));

        const QJsonObject report = object(sampleReport().toJson());
        // A good event comes first and a bad one second, so the decoder must refuse the whole
        // report instead of keeping the part it could read.
        QTest::newRow("report with one bad event")
            << "RewardReport" << QJsonValue(with(report, "events", QJsonArray{event, with(event, "kind", "?")}));
        QTest::newRow("report wish not a UUID") << "RewardReport" << QJsonValue(with(report, "wish", 5));
        QTest::newRow("overview without observedAt")
            << "RewardOverview" << QJsonValue(without(object(sampleOverview().toJson()), "observedAt"));
        QTest::newRow("applied rules without revision")
            << "AppliedRewards" << QJsonValue(without(object(AppliedRewards{}.toJson()), "revision"));
        QTest::newRow("settings without awards")
            << "LearningRewardSettings" << QJsonValue(without(object(sampleLearningSettings().toJson()), "awards"));
    }

    void decodingRefusesWhatTheRecordCannotHold()
    {
        QFETCH(QString, record);
        QFETCH(QJsonValue, json);
        // A misspelled record name makes at() throw std::out_of_range, which is not the expected
        // exception, so the row fails instead of passing by accident.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decoders().at(record)(json));
    }

    void eventIDsSpellTheirIdentity()
    {
        // The UUID is given in small letters and expected in capitals, so an id built with Qt's
        // default lower-case spelling would not match. Since entries are found by their id text,
        // the spelling has to stay stable.
        const QUuid session = uuid("a1b2c3d4-e5f6-4789-8abc-def012345678");
        const QString upper = QStringLiteral("A1B2C3D4-E5F6-4789-8ABC-DEF012345678");
        QCOMPARE(WalletEventID::typingSegment(session, 12), "typing_seg:" + upper + ":12");
        QCOMPARE(WalletEventID::contentDone(QStringLiteral("poem-3"), session), "content_done:poem-3:" + upper);
        QCOMPARE(WalletEventID::vocabularyBatch(4), QStringLiteral("vocabulary:batch:4"));
        // Difficulty and number are joined by a hyphen, unlike the other parts, which are
        // separated by colons.
        QCOMPARE(WalletEventID::gameWin(QStringLiteral("sudoku"), ComputerDifficulty::medium, 7),
                 QStringLiteral("game_win:sudoku:medium-7"));
        QCOMPARE(WalletEventID::parentMacContinuousViewing(session), "parent_mac:continuous_viewing:" + upper);
        QCOMPARE(WalletEventID::clock(QStringLiteral("2024-03-10")), QStringLiteral("clock:2024-03-10"));
        // Here the shared prefix is what counts, so the rest of the id is left open.
        QVERIFY(WalletEventID::parentMacEnd(session).startsWith(WalletEventID::parentMacPrefix));
    }
};

KIVORA_REGISTER_TEST(WalletRecordsTest)
#include "WalletRecordsTest.moc"
