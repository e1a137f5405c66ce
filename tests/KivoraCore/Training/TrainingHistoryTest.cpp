/*
 * Checks that a training history can leave one store, travel as JSON and enter another without
 * loss, and that an import merges, refuses or grants rewards by fixed rules. The builders below
 * make histories from empty to largest values; tests restore them into a store, read them back
 * with history(), and compare either the JSON or a text dump of the raw tables. history(true) adds
 * the wallet report, and whether a history carries one decides if its passes and awards are
 * granted again on import. Rounds and their completion times are two lists matched by position, so
 * they must grow together.
 */
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonObject>

#include <limits>

using namespace kivora;
using namespace kivora::testing;

namespace {

// 9223372036854775807 has no exact double, so a JSON path that went through floating point would
// change it and fail the round trip.
constexpr qint64 largest = std::numeric_limits<qint64>::max();

// Fixed ids let a test name the award that belongs to a round, since award and wallet event ids
// are built from the round's id.
const QUuid firstRound = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
const QUuid secondRound = QUuid::fromString(QStringLiteral("66666666-7777-4888-8999-AAAAAAAAAAAA"));

/// Dates with whole milliseconds, as the DATETIME columns keep them.
Date at(int day, double extraSeconds = 0)
{
    return noonOfMarch(day).addingSeconds(extraSeconds);
}

// Gives each storage type a text form for comparing dumps, with NULL spelled out so that it
// differs from an empty text.
QString textOf(const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return QStringLiteral("NULL");
    case SqlValue::Type::Integer:
        return QString::number(value.toInteger());
    case SqlValue::Type::Real:
        // 17 significant digits are enough to tell any two different doubles apart, so a date that
        // moved by the smallest step still shows in the dump.
        return QString::number(value.toReal(), 'g', 17);
    case SqlValue::Type::Text:
        return value.toText();
    case SqlValue::Type::Blob:
        return QString::fromLatin1(value.toBlob().toHex());
    }
    return {};
}

/// Every row of every table the history reads or writes, as text: equal dumps mean equal data.
QStringList dumpOf(TrainingStore &store)
{
    static const QStringList tables{"tutorial",      "rounds",          "levels",           "typingAwards",
                                    "knowledgePass", "readingAccess",   "readingSessions",  "vocabularyRound",
                                    "vocabularyAttempt", "rewardEvent", "rewardOutbox",     "giftOrder",
                                    "rewardState"};
    return store.read([](Database &database) {
        QStringList lines;
        for (const QString &table : tables) {
            // The outbox is keyed by its ids alone.
            const QString order = table == QLatin1String("rewardOutbox") ? QStringLiteral("id") : QStringLiteral("rowid");
            for (const Row &row : database.fetchAll("SELECT * FROM " + table + " ORDER BY " + order)) {
                QStringList values;
                for (int column = 0; column < row.columnCount(); ++column) {
                    values.append(textOf(row.value(column)));
                }
                // The table name in front lets a caller pick out tables with a pattern anchored at
                // the start of the line, as the round-trip test does.
                lines.append(table + u'|' + values.join(u'|'));
            }
        }
        return lines;
    });
}

QJsonObject jsonOf(const TrainingHistory &history)
{
    return history.toJson().toObject();
}

/// A full history (every optional field present) without a wallet report.
TrainingHistory fullHistory()
{
    TrainingHistory history;
    // These are present but empty, which is not the same as absent: the export of an empty
    // database is compared with exactly this history.
    history.vocabulary = VocabularyHistory{};
    history.knowledgePasses = QList<KnowledgePass>{};
    history.awards = QList<TypingAward>{};
    history.readingSessions = QList<ReadingSession>{};
    history.readingOverride = false;
    return history;
}

// Sessions from here differ only in id, time and work. Tests of merging rely on that: with one id,
// updatedAt decides which copy stays and the work name shows which one did.
ReadingSession readingSession(const QUuid &id, Date updatedAt, const QString &work)
{
    ReadingSession session;
    session.id = id;
    session.workID = work;
    session.segmentIndex = 2;
    session.phase = ReadingPhase::quiz;
    session.position = 41;
    session.attempts = 41;
    session.seconds = 62.5;
    // The second question is left unanswered, so the round trip also has to keep a gap inside the
    // list.
    session.answers = {1, std::nullopt};
    session.scores = {ReadingScore{true, updatedAt, 40, 41, 62.5, {1, 0}, QList<qint64>{0}, 1}};
    session.updatedAt = updatedAt;
    return session;
}

// Cards and questions are the same for every round; only the number of cards seen and the hints
// vary, which are the parts a merge of two copies has to settle. One question has choices and no
// number, the other a number and no choices, so both shapes are stored.
VocabularyRound vocabularyRound(const QString &id, qint64 cardsSeen, const QStringList &hints)
{
    return {id, 7, 3, {"w.apple", "w.pear"},
            {VocabularyQuestion{"w.apple", VocabularyQuestion::Kind::meaning, {"苹果", "梨"}, std::nullopt},
             VocabularyQuestion{"w.pear", VocabularyQuestion::Kind::letters, {}, 2}},
            cardsSeen, hints};
}

// A stage marks an answer that moves the word forward; without one the answer is still stored. The
// eighth of a second in the date is 125 whole milliseconds and so survives storage unchanged.
VocabularyAttempt vocabularyAnswer(const QString &round, const QString &word, std::optional<qint64> stage)
{
    return {round, word, at(5, 0.125), "2024-03-05", "apple", true, stage, true, 2, 14};
}

TrainingHistory typingOnlyHistory()
{
    TrainingHistory history = fullHistory();
    history.tutorial = true;
    history.rounds = {{firstRound, 1, 180, 180, true}, {secondRound, 2, 10, 40, false}};
    // One time for each round, in the same order. The first is also the date of the first round's
    // award in everyKindOfRecordHistory.
    history.completedAt = {at(3, 0.5), at(4, 0.25)};
    return history;
}

// Puts the largest 64-bit value wherever a count, time, stage or star number goes, together with
// non-ASCII ids and a date one millisecond short of a full second. Level 5 is still accepted;
// refusedHistoryChangesNothing shows level 6 being turned down.
TrainingHistory largestValuesHistory()
{
    TrainingHistory history = fullHistory();
    history.rounds = {{firstRound, 5, largest, largest, true}};
    history.completedAt = {at(28, 0.999)};
    history.knowledgePasses = QList<KnowledgePass>{{"lesson.最后一课", largest, at(6), largest}};
    history.awards = QList<TypingAward>{{"reading:work-长:99", at(7), largest, QStringLiteral("长文")}};
    VocabularyHistory vocabulary;
    vocabulary.rounds = {{"R-max", largest, largest, {"w.x"}, {}, largest, {"w.x"}}};
    vocabulary.attempts = {{"R-max", "w.x", at(8), "2024-03-08", "x", false, largest, false, largest, largest}};
    history.vocabulary = vocabulary;
    history.readingSessions = QList<ReadingSession>{
        readingSession(QUuid::fromString(QStringLiteral("FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF")), at(9), "work.max")};
    history.readingOverride = true;
    history.tutorial = true;
    return history;
}

TrainingHistory everyKindOfRecordHistory()
{
    TrainingHistory history = typingOnlyHistory();
    // One pass has no time and one has 95 seconds, so both forms of the optional value are
    // carried.
    history.knowledgePasses = QList<KnowledgePass>{{"lesson.a", std::nullopt, at(1), 2}, {"lesson.b", 95, at(2), 3}};
    // This award's id is the first round's UUID in upper case without braces, the form round
    // recording uses too. That match is why recording the round later adds no second award for it.
    history.awards = QList<TypingAward>{{firstRound.toString(QUuid::WithoutBraces).toUpper(), at(3, 0.5), 5, std::nullopt},
                                        {"work.fox:1", at(4), 4, QStringLiteral("狐狸和葡萄")}};
    VocabularyHistory vocabulary;
    vocabulary.rounds = {vocabularyRound("R1", 2, {"w.pear"})};
    vocabulary.attempts = {vocabularyAnswer("R1", "w.apple", 1), vocabularyAnswer("R1", "w.pear", std::nullopt)};
    history.vocabulary = vocabulary;
    // The export must return the sessions in this order, the later changed one first, because the
    // round trip compares JSON arrays, where order counts.
    history.readingSessions = QList<ReadingSession>{
        readingSession(QUuid::fromString(QStringLiteral("0A0A0A0A-0B0B-4C0C-8D0D-0E0E0E0E0E0E")), at(9), "work.fox"),
        readingSession(QUuid::fromString(QStringLiteral("01010101-0202-4303-8404-050505050505")), at(8), "work.hare")};
    history.readingOverride = true;
    return history;
}

qint64 countIn(TrainingStore &store, const QString &sql)
{
    return store.read([&sql](Database &database) { return database.fetchScalar<qint64>(sql); });
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs first and
// supplies the rows, and the slot of the same name then runs once for each row and fetches the
// columns by name.
class TrainingHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void emptyDatabaseGivesAnEmptyFullHistory()
    {
        const TrainingFile file;
        const auto store = file.open();
        const TrainingHistory history = store->history(false);
        // Compares JSON, so a list that is missing instead of empty fails here as well.
        QCOMPARE(jsonOf(history), jsonOf(fullHistory()));
        QVERIFY(!history.rewardReport);
        // Asking for the wallet gives a report even when there are no events. An import can
        // therefore tell an empty wallet from a history exported without one.
        const TrainingHistory withWallet = store->history(true);
        QVERIFY(withWallet.rewardReport);
        QVERIFY(withWallet.rewardReport->events.isEmpty());
    }

    void exportThenImportGivesAnEqualHistory_data()
    {
        QTest::addColumn<TrainingHistory>("history");
        QTest::newRow("empty") << fullHistory();
        QTest::newRow("typing only") << typingOnlyHistory();
        QTest::newRow("every kind of record") << everyKindOfRecordHistory();
        QTest::newRow("largest values") << largestValuesHistory();
    }

    // Restores a history into one store, exports it, then sends the export through JSON text into
    // a second store. The first comparison leaves awards out and checks them separately; the
    // second covers everything.
    void exportThenImportGivesAnEqualHistory()
    {
        QFETCH(TrainingHistory, history);
        const TrainingFile first;
        const auto source = first.open();
        source->restore(history);
        const TrainingHistory exported = source->history(false);
        // Round recording adds the rounds' own awards; everything given comes back as given.
        QJsonObject given = jsonOf(history);
        given.remove("awards");
        QJsonObject read = jsonOf(exported);
        read.remove("awards");
        QCOMPARE(read, given);
        // Only containment is asked: with typingOnlyHistory the given list is empty, yet recording
        // its rounds creates awards of their own.
        for (const TypingAward &award : history.awards.value())
            QVERIFY(exported.awards->contains(award));

        // Through its JSON text, as a backup file carries it.
        const TrainingHistory carried = TrainingHistory::fromJson(Json::parse(Json::serialize(exported.toJson())));
        const TrainingFile second;
        const auto destination = second.open(QByteArray(32, 'k'));
        destination->restore(carried);
        // Awards are compared too this time. The export already holds those the rounds earned, so
        // recording the same rounds again must not add more.
        QCOMPARE(jsonOf(destination->history(false)), jsonOf(exported));
        // Compares the raw rows of four tables, including their order, beyond what the JSON shows.
        // The other tables are filtered out of both dumps.
        QCOMPARE(dumpOf(*destination).filter(QRegularExpression("^(rounds|levels|typingAwards|knowledgePass)\\|")),
                 dumpOf(*source).filter(QRegularExpression("^(rounds|levels|typingAwards|knowledgePass)\\|")));
    }

    // Moves a wallet to a store with a different ledger key. The events must arrive with equal
    // content, yet be accepted by a store that knows only its own key.
    void walletTravelsToAComputerWithAnotherLedgerKey()
    {
        LedgerStore source;
        source.setRules(shanghaiRules());
        source.store().save({firstRound, 1, 180, 180, true});
        source.store().localAdjustment(7, QStringLiteral("整理书包"), QUuid::createUuid(), wednesdayAfternoon());
        source.store().setWish(QUuid::fromString(QStringLiteral("0D0D0D0D-1E1E-4F2F-8A3A-4B4B4B4B4B4B")));
        const TrainingHistory exported = source.store().history(true);
        // One event is the award for the saved round, the other the adjustment of 7 stars.
        QCOMPARE(exported.rewardReport->events.size(), 2);

        const QByteArray otherKey(32, 'n');
        const TrainingFile destinationFile;
        // The store opened here is a temporary that is let go at the end of the statement, so the
        // check below works on a ledger read back from the file.
        destinationFile.open(otherKey)->restore(
            TrainingHistory::fromJson(Json::parse(Json::serialize(exported.toJson()))));
        // Opening verifies every row of the ledger under this computer's own key.
        const auto destination = destinationFile.open(otherKey);
        const TrainingHistory restored = destination->history(true);
        QCOMPARE(Json::encode(restored.rewardReport->events), Json::encode(exported.rewardReport->events));
        QCOMPARE(restored.rewardReport->wish, exported.rewardReport->wish);
        QCOMPARE(jsonOf(restored)["awards"], jsonOf(exported)["awards"]);
        QCOMPARE(jsonOf(restored)["rounds"], jsonOf(exported)["rounds"]);
        // The round's award came back with the ledger; recording the round granted nothing more.
        QCOMPARE(countIn(*destination, "SELECT count(*) FROM rewardEvent"), 2);
    }

    // A second import of the same history must leave every dumped row as it was, including the
    // wallet's events and the pause.
    void importingTheSameHistoryTwiceChangesNothing()
    {
        LedgerStore source;
        source.store().restore(everyKindOfRecordHistory());
        source.store().localAdjustment(-1, QStringLiteral("扣除"), QUuid::createUuid(), at(10));
        TrainingHistory history = source.store().history(true);
        // Revision 3 is newer than nothing stored, so the first import applies the pause. On the
        // second import the revisions are equal and the pause is left alone.
        history.rewardReport->viewingPause = ViewingPauseEdit{true, 3};

        const TrainingFile file;
        const auto store = file.open(QByteArray(32, 'z'));
        store->restore(history);
        const QStringList once = dumpOf(*store);
        store->restore(history);
        QCOMPARE(dumpOf(*store), once);
        QCOMPARE(store->appliedRules().paused, true);
    }

    void historyExportedByTheEarlierFormImports()
    {
        // Written before the history carried typed reading sessions and vocabulary rounds:
        // the same members, the session as the reading store keeps it.
        const QByteArray exported = R"({"tutorial":true,"completedAt":[731000000.5],
            "rounds":[{"id":"11111111-2222-4333-8444-555555555555","level":1,"correct":180,"attempts":180,"eligible":true}],
            "readingSessions":[{"id":"0A0A0A0A-0B0B-4C0C-8D0D-0E0E0E0E0E0E","workID":"work.fox","segmentIndex":1,
                "phase":"result","position":12,"attempts":12,"seconds":30.5,"answers":[0],"updatedAt":731000100,
                "revision":3,"scores":[{"eligible":true,"date":731000100,"correct":12,"attempts":12,"seconds":30.5,
                "answers":[0],"correctQuizIndices":[0],"rightAnswers":1}]}],
            "vocabulary":{"rounds":[{"id":"R1","sequence":1,"grade":3,"cards":["w.apple"],"cardsSeen":1,"hints":[],
                "questions":[{"wordID":"w.apple","kind":"meaning","choices":["苹果","梨"]}]}],
                "attempts":[{"roundID":"R1","wordID":"w.apple","date":731000200,"day":"2024-03-01","response":"苹果",
                "correct":true,"stage":1,"counted":true,"stars":2,"seconds":14}]},
            "knowledgePasses":[],"awards":[],"readingOverride":false})";
        const TrainingFile file;
        const auto store = file.open();
        // The text has no wallet report, and decoding accepts that. It has one completion time for
        // its one round, as an import requires.
        store->restore(TrainingHistory::fromJson(Json::parse(exported)));
        const TrainingHistory imported = store->history(false);
        QCOMPARE(imported.readingSessions->size(), 1);
        QCOMPARE(imported.readingSessions->first().workID, QStringLiteral("work.fox"));
        // The revision is kept as exported; the import does not start counting again.
        QCOMPARE(imported.readingSessions->first().revision, 3);
        QCOMPARE(imported.readingSessions->first().scores.first().rightAnswers, 1);
        QCOMPARE(imported.vocabulary->rounds.first().questions.first().choices, (QStringList{"苹果", "梨"}));
        QCOMPARE(imported.vocabulary->attempts.first().stage, 1);
        QCOMPARE(imported.rounds.size(), 1);
        // Read back through the reading and vocabulary stores' own reads.
        QCOMPARE(store->readingSessions(), *imported.readingSessions);
        // The export and the vocabulary store's own read have to agree, so an imported round is
        // also usable where the program reads it for practice.
        QCOMPARE(store->readVocabularyHistory(), *imported.vocabulary);
    }

    void refusedHistoryChangesNothing_data()
    {
        QTest::addColumn<TrainingHistory>("history");
        QTest::addColumn<QString>("sentence");
        TrainingHistory missingTime = everyKindOfRecordHistory();
        // Leaves two rounds with one completion time, so the second round cannot be dated.
        missingTime.completedAt.removeLast();
        QTest::newRow("a completion time missing") << missingTime << "训练记录缺少完成时间。";
        // A round of a lesson this program does not have comes from a newer program; it is
        // the last thing imported, so everything before it must be rolled back.
        TrainingHistory newerLesson = everyKindOfRecordHistory();
        newerLesson.rounds.append({QUuid::createUuid(), 6, 10, 10, true});
        // The matching time is added as well; without it the row would be refused for the missing
        // time and never reach the check of the level.
        newerLesson.completedAt.append(at(11));
        QTest::newRow("a lesson from a newer program") << newerLesson << "训练记录无效。";
        TrainingHistory impossibleCounts = everyKindOfRecordHistory();
        // 11 correct of 10 attempts cannot happen. The level is a known one and the time is
        // supplied, so the counts are the only reason to refuse.
        impossibleCounts.rounds.append({QUuid::createUuid(), 1, 11, 10, true});
        impossibleCounts.completedAt.append(at(11));
        QTest::newRow("more correct keys than keys") << impossibleCounts << "训练记录无效。";
    }

    void refusedHistoryChangesNothing()
    {
        QFETCH(TrainingHistory, history);
        QFETCH(QString, sentence);
        const TrainingFile file;
        const auto store = file.open();
        // The store starts with data of its own, so the dump shows both a leftover of the refused
        // import and a loss of what was there before.
        store->restore(typingOnlyHistory());
        store->unlockReading();
        const QStringList before = dumpOf(*store);
        // The sentence is compared as well as the failure, since an import stopped by some other
        // error would also leave the tables unchanged.
        QCOMPARE(test::pairingFailureOf([&] { store->restore(history); }), sentence);
        QCOMPARE(dumpOf(*store), before);
    }

    // Each row breaks one member of a history that otherwise decodes, so a failure can be traced
    // to that member.
    void brokenHistoryDoesNotDecode_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("round id not a UUID")
            << "rounds" << QJsonValue(QJsonArray{QJsonObject{{"id", "R1"}, {"level", 1}, {"correct", 1}, {"attempts", 1},
                                                             {"eligible", true}}});
        QTest::newRow("completion time as text") << "completedAt" << QJsonValue(QJsonArray{"yesterday"});
        // Undefined is the sign for taking the member out instead of replacing it.
        QTest::newRow("tutorial missing") << "tutorial" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("pass without date") << "knowledgePasses"
                                           << QJsonValue(QJsonArray{QJsonObject{{"lessonID", "a"}, {"stars", 1}}});
        QTest::newRow("session without id") << "readingSessions"
                                            << QJsonValue(QJsonArray{QJsonObject{{"updatedAt", 1.0}}});
        // Starts from a valid answer and changes only the type of its stage, from the number 1 to
        // the text "1".
        QJsonObject textStage = vocabularyAnswer("R1", "w.apple", 1).toJson().toObject();
        textStage.insert("stage", "1");
        QTest::newRow("answer with a text stage")
            << "vocabulary" << QJsonValue(QJsonObject{{"rounds", QJsonArray()}, {"attempts", QJsonArray{textStage}}});
        // 1e19 lies above the largest 64-bit value, about 9.22e18, and has to be refused, not
        // wrapped or cut to fit.
        QTest::newRow("number beyond 64 bits") << "awards"
                                               << QJsonValue(QJsonArray{QJsonObject{{"id", "a"}, {"date", 1.0},
                                                                                    {"stars", 1e19}}});
    }

    void brokenHistoryDoesNotDecode()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = jsonOf(everyKindOfRecordHistory());
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(DecodingError, TrainingHistory::fromJson(json));
    }

    // Imports an older history over a newer one. A stored pass stays, the later changed session
    // wins, an unlocked reading area is not locked again, and two copies of a vocabulary round are
    // merged.
    void storedRowsWinWhereTheImportMustNotReplaceThem()
    {
        const TrainingFile file;
        const auto store = file.open();
        TrainingHistory stored = fullHistory();
        stored.knowledgePasses = QList<KnowledgePass>{{"lesson.a", 120, at(1), 3}};
        stored.readingSessions = QList<ReadingSession>{
            readingSession(QUuid::fromString(QStringLiteral("0A0A0A0A-0B0B-4C0C-8D0D-0E0E0E0E0E0E")), at(9), "work.new")};
        VocabularyHistory vocabulary;
        vocabulary.rounds = {vocabularyRound("R1", 3, {"w.apple"})};
        vocabulary.attempts = {vocabularyAnswer("R1", "w.apple", 1)};
        stored.vocabulary = vocabulary;
        stored.readingOverride = true;
        store->restore(stored);

        TrainingHistory imported = fullHistory();
        // Same lesson as the stored pass but without a time and with 1 star instead of 3. If the
        // import replaced passes, the time of 120 seconds would be lost.
        imported.knowledgePasses = QList<KnowledgePass>{{"lesson.a", std::nullopt, at(2), 1}};
        imported.readingSessions = QList<ReadingSession>{
            readingSession(QUuid::fromString(QStringLiteral("0A0A0A0A-0B0B-4C0C-8D0D-0E0E0E0E0E0E")), at(8), "work.old")};
        VocabularyHistory older;
        older.rounds = {vocabularyRound("R1", 1, {"w.pear"})};
        // The word's first learned answer exists already in another round.
        older.rounds.append(vocabularyRound("R2", 0, {}));
        // Of these two answers only the one for w.pear is added. It has no stage, so it does not
        // clash with the answer stored in R1.
        older.attempts = {vocabularyAnswer("R2", "w.apple", 1), vocabularyAnswer("R2", "w.pear", std::nullopt)};
        imported.vocabulary = older;
        imported.readingOverride = false;
        store->restore(imported);

        const TrainingHistory merged = store->history(false);
        QCOMPARE(*merged.knowledgePasses, *stored.knowledgePasses);
        QCOMPARE(merged.readingSessions->value(0).workID, QStringLiteral("work.new"));
        QCOMPARE(merged.readingOverride, true);
        // Stays at 3 and does not fall back to the imported 1.
        QCOMPARE(merged.vocabulary->rounds[0].cardsSeen, 3);
        // Hints from both copies are kept, with the imported w.pear ahead of the stored w.apple.
        QCOMPARE(merged.vocabulary->rounds[0].hints, (QStringList{"w.pear", "w.apple"}));
        // One stored answer plus one of the two imported ones.
        QCOMPARE(merged.vocabulary->attempts.size(), 2);
        QCOMPARE(merged.vocabulary->attempts[1].wordID, QStringLiteral("w.pear"));

        // A copy changed later replaces the stored session.
        imported.readingSessions = QList<ReadingSession>{
            readingSession(QUuid::fromString(QStringLiteral("0A0A0A0A-0B0B-4C0C-8D0D-0E0E0E0E0E0E")), at(10), "work.newest")};
        store->restore(imported);
        QCOMPARE(store->history(false).readingSessions->value(0).workID, QStringLiteral("work.newest"));
    }

    // With no wallet report in the history, the import rebuilds wallet events from passes and
    // awards. The prefix and the kind of an event follow from what it is for: a lesson pass, a
    // typing round or a reading segment.
    void historyWithoutWalletGrantsItsAwardsAgain()
    {
        const TrainingFile file;
        const auto store = file.open();
        store->restore(everyKindOfRecordHistory());
        const QList<WalletEvent> events = store->read([](Database &database) { return WalletLedger::events(database); });
        QStringList granted;
        for (const WalletEvent &event : events)
            granted.append(event.id + u' ' + Json::encode(event.kind).toString());
        const QString roundID = firstRound.toString(QUuid::WithoutBraces).toUpper();
        QVERIFY2(granted.contains("lesson_pass:lesson.a lesson"), qPrintable(granted.join(", ")));
        QVERIFY(granted.contains("lesson_pass:lesson.b lesson"));
        QVERIFY(granted.contains("typing_round:" + roundID + " typing"));
        QVERIFY(granted.contains("typing_seg:work.fox:1 reading"));
        // The second round's award id is new: round recording grants it.
        QVERIFY(granted.contains(WalletEventID::typingRound(secondRound) + " typing"));
        // Two passes, two listed awards and the second round's own award make 5. The first round
        // is not granted twice, and the vocabulary answers and reading sessions bring no events.
        QCOMPARE(events.size(), 5);
    }

    void historyWithWalletGrantsNothingFromPassesAndAwards()
    {
        const TrainingFile file;
        const auto store = file.open();
        TrainingHistory history = everyKindOfRecordHistory();
        // The presence of a report is what stops passes and awards from being granted. The two
        // passes and the work.fox award of this history therefore leave no event, although the
        // report does not list them.
        history.rewardReport = RewardReport{};
        history.rewardReport->events = {ledgerEvent(WalletEventID::typingRound(firstRound), WalletEvent::Kind::typing, 5,
                                                    at(3, 0.5), "2024-03-03")};
        store->restore(history);
        const QList<WalletEvent> events = store->read([](Database &database) { return WalletLedger::events(database); });
        // The restored award, and the second round's own award from round recording.
        QCOMPARE(events.size(), 2);
        // The report's events go in before the rounds are recorded, which is why the first round
        // finds its award already there and only the second earns a new one.
        QCOMPARE(events[0].id, WalletEventID::typingRound(firstRound));
        QCOMPARE(events[1].id, WalletEventID::typingRound(secondRound));
    }

    // Nothing stored behaves like revision 0: an imported 0 is not newer, an imported 1 is.
    void viewingPauseAppliesOnlyWhenNewer_data()
    {
        QTest::addColumn<std::optional<qint64>>("storedRevision");
        QTest::addColumn<qint64>("importedRevision");
        QTest::addColumn<bool>("applied");
        QTest::newRow("none stored, revision 0") << std::optional<qint64>() << qint64(0) << false;
        QTest::newRow("none stored, revision 1") << std::optional<qint64>() << qint64(1) << true;
        QTest::newRow("equal revision") << std::optional<qint64>(4) << qint64(4) << false;
        QTest::newRow("older revision") << std::optional<qint64>(4) << qint64(3) << false;
        QTest::newRow("newer revision") << std::optional<qint64>(4) << qint64(5) << true;
    }

    void viewingPauseAppliesOnlyWhenNewer()
    {
        QFETCH(std::optional<qint64>, storedRevision);
        QFETCH(qint64, importedRevision);
        QFETCH(bool, applied);
        LedgerStore ledger;
        // Rules are set only when the row has a revision, so the other rows really test a store
        // without one.
        if (storedRevision) {
            RewardRules rules;
            rules.pauseRevision = storedRevision;
            ledger.setRules(rules);
        }
        TrainingHistory history = fullHistory();
        history.rewardReport = RewardReport{};
        history.rewardReport->viewingPause = ViewingPauseEdit{true, importedRevision};
        ledger.store().restore(history);
        const RewardRules rules = ledger.store().appliedRules();
        QCOMPARE(rules.paused, applied);
        // An edit that is not applied leaves the revision untouched too. Where none was stored it
        // stays empty and does not become 0.
        QCOMPARE(rules.pauseRevision, applied ? std::optional<qint64>(importedRevision) : storedRevision);
    }

    // A stored round whose id is no UUID must fail the whole read; leaving it out would export a
    // history with a round missing and no sign of it.
    void storedRoundWithoutUuidFailsTheRead()
    {
        const TrainingFile file;
        // Opened once only to create the tables; the store is dropped at once and the row is then
        // written directly into the file.
        file.open();
        file.executeOutsideStore(QStringLiteral("INSERT INTO rounds (id,level,correct,attempts,eligible,passed) "
                                                "VALUES ('R1',1,1,1,1,0)"));
        // Opening still succeeds with the bad row in place, so the failure below comes from
        // reading the history.
        const auto store = file.open();
        QCOMPARE(test::pairingFailureOf([&] { store->history(false); }), QStringLiteral("训练记录标识无效。"));
    }
};

// The .moc file included below holds the meta-object code of the class. It has to come after the
// class because Q_OBJECT is used in a .cpp file and not in a header.
KIVORA_REGISTER_TEST(TrainingHistoryTest)
#include "TrainingHistoryTest.moc"
