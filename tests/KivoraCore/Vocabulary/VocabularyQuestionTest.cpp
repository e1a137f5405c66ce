/*
 * Checks a vocabulary question from its making to its judging, on hand-built words and, in one
 * test, on the shared catalog. Questions from VocabularyQuestion::make() are partly random, so
 * those tests draw many times and check what all the draws have in common. Prompts, answers and
 * JSON are checked on questions put together by hand, where the kind and the gap are fixed. The
 * tests keep no state between them and can run in any order.
 */
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Vocabulary/VocabularyCatalog.h"
#include "KivoraCore/Vocabulary/VocabularyQuestion.h"
#include "tests/support/TestRegistry.h"

#include <QSet>
#include <QTest>

using namespace kivora;

namespace {

using QuestionKind = VocabularyQuestion::Kind;

// The example sentence and its translation are fixed fillers; tests that depend on the sentence,
// as the context kind does, build their word in full.
VocabularyWord wordOf(const QString &spelling, const QString &meaning, int grade)
{
    return {spelling, meaning, QStringLiteral("Say ") + spelling + u'.', QStringLiteral("说。"), grade};
}

// Keyed by id(), as make() looks for distractors in such a map. A later word with the same id
// would replace the earlier one.
QHash<QString, VocabularyWord> wordMap(const QList<VocabularyWord> &words)
{
    QHash<QString, VocabularyWord> map;
    for (const VocabularyWord &word : words)
        map.insert(word.id(), word);
    return map;
}

// No kind is asked for, so make() picks one by the grade. If four kinds are equally likely, 300
// draws miss one of them with a chance of about 4 × 0.75^300, far too small to make the test
// flicker. The word needs more than one letter, or the letters kind would turn into meaning.
QSet<QuestionKind> drawnKinds(int grade)
{
    const VocabularyWord word = wordOf(QStringLiteral("kitten"), QStringLiteral("小猫"), grade);
    QSet<QuestionKind> kinds;
    for (int i = 0; i < 300; ++i)
        kinds.insert(VocabularyQuestion::make(word, std::nullopt, {}).kind);
    return kinds;
}

} // namespace

class VocabularyQuestionTest : public QObject {
    Q_OBJECT

private slots:
    void kindsFollowTheGrade_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<QList<QuestionKind>>("kinds");
        QTest::newRow("grade 1") << 1 << QList<QuestionKind>{QuestionKind::listen, QuestionKind::meaning};
        QTest::newRow("grade 2") << 2 << QList<QuestionKind>{QuestionKind::listen, QuestionKind::meaning};
        // Grade 4 has the widest pool here but no context yet; grade 8 gains context and drops
        // listen and letters.
        QTest::newRow("grade 4") << 4 << QList<QuestionKind>{QuestionKind::listen, QuestionKind::meaning, QuestionKind::letters, QuestionKind::spelling};
        QTest::newRow("grade 8") << 8 << QList<QuestionKind>{QuestionKind::meaning, QuestionKind::spelling, QuestionKind::context};
    }

    // Over many draws a grade gets exactly the kinds of its pool.
    void kindsFollowTheGrade()
    {
        QFETCH(int, grade);
        QFETCH(QList<QuestionKind>, kinds);
        // Comparing sets fails in both directions: on a kind that never came up and on one that
        // the grade should not get.
        QCOMPARE(drawnKinds(grade), QSet<QuestionKind>(kinds.begin(), kinds.end()));
    }

    // The missing letter is never the first one and never a space or hyphen, so every
    // missing-letter question can be answered with one typed letter.
    void missingLetterIsAnswerable()
    {
        const VocabularyWord cat = wordOf(QStringLiteral("cat"), QStringLiteral("猫"), 3);
        QSet<qint64> gaps;
        for (int i = 0; i < 100; ++i) {
            const VocabularyQuestion question = VocabularyQuestion::make(cat, QuestionKind::letters, {});
            QVERIFY(question.choices.isEmpty());
            gaps.insert(*question.gap);
        }
        // Index 0 is ruled out, which leaves 1 and 2 for "cat". Equality also demands that both
        // turn up, so a gap stuck on one place would fail.
        QCOMPARE(gaps, (QSet<qint64>{1, 2}));

        // Built by hand with gap 2, counted from 0, so the hidden letter is the "t" and the prompt
        // can be compared word for word.
        const VocabularyQuestion question{QStringLiteral("cat"), QuestionKind::letters, {}, 2};
        QCOMPARE(question.prompt(cat), QStringLiteral("ca＿"));
        QCOMPARE(question.answer(cat), QStringLiteral("t"));
        QVERIFY(VocabularyQuestion::matches(QStringLiteral("T"), question.answer(cat)));

        // The space is at index 3. If it were drawn like the other places from 1 to 8, 100 draws
        // would almost surely hit it, and the answer would be a blank that matches() trims away.
        const VocabularyWord iceCream = wordOf(QStringLiteral("ice cream"), QStringLiteral("冰淇淋"), 4);
        for (int i = 0; i < 100; ++i) {
            const VocabularyQuestion gapped = VocabularyQuestion::make(iceCream, QuestionKind::letters, {});
            QVERIFY(iceCream.spelling[*gapped.gap].isLetter());
        }
    }

    // With the first letter ruled out, "I" has no place for a gap, so make() falls back to meaning
    // even though letters was asked for. The word is alone in its map, which leaves its own
    // meaning as the one choice.
    void oneLetterWordIsAskedForItsMeaning()
    {
        const VocabularyWord i = wordOf(QStringLiteral("I"), QStringLiteral("我"), 3);
        const VocabularyQuestion question = VocabularyQuestion::make(i, QuestionKind::letters, wordMap({i}));
        QCOMPARE(question.kind, QuestionKind::meaning);
        QCOMPARE(question.gap, std::nullopt);
        QCOMPARE(question.choices, QStringList{QStringLiteral("我")});
    }

    // Distractors come from the same grade, never repeat a meaning and never give the
    // word's own meaning twice.
    void choicesAreDistinctMeaningsOfTheGrade()
    {
        // Of the six grade-1 words, "milk" drops out as a synonym and "duck" and "rabbit" count
        // once, so exactly three distractors remain. Every draw must therefore give the same four
        // meanings, and a single wrong pick shows up.
        const QList<VocabularyWord> words{
            wordOf(QStringLiteral("cat"), QStringLiteral("猫"), 1),
            wordOf(QStringLiteral("dog"), QStringLiteral("狗"), 1),
            wordOf(QStringLiteral("bird"), QStringLiteral("鸟"), 1),
            wordOf(QStringLiteral("duck"), QStringLiteral("鸭"), 1),
            wordOf(QStringLiteral("rabbit"), QStringLiteral("鸭"), 1), // same meaning as duck
            wordOf(QStringLiteral("milk"), QStringLiteral("猫"), 1), // a synonym of the word itself
            wordOf(QStringLiteral("red"), QStringLiteral("红"), 2), // another grade
        };
        const QHash<QString, VocabularyWord> map = wordMap(words);
        for (int i = 0; i < 50; ++i) {
            const VocabularyQuestion question = VocabularyQuestion::make(words[0], QuestionKind::listen, map);
            // The size is checked before the set because a set would hide a meaning offered twice.
            QCOMPARE(question.choices.size(), 4);
            QCOMPARE(QSet<QString>(question.choices.begin(), question.choices.end()),
                     (QSet<QString>{QStringLiteral("猫"), QStringLiteral("狗"), QStringLiteral("鸟"), QStringLiteral("鸭")}));
        }
        // No word in the map has grade 9, and this word is not in the map either. The choices then
        // shrink to the right answer instead of borrowing from other grades.
        const VocabularyWord lonely = wordOf(QStringLiteral("zyx"), QStringLiteral("无"), 9);
        QCOMPARE(VocabularyQuestion::make(lonely, QuestionKind::meaning, map).choices, QStringList{QStringLiteral("无")});
    }

    // Real words get full choices from their group and grade fillers.
    void shippedWordsGetFourChoices()
    {
        // The shared pointer is held for the whole test, because the reference below is valid only
        // as long as the catalog lives.
        const std::shared_ptr<const VocabularyCatalog> held = VocabularyCatalog::shared();
        const VocabularyCatalog &catalog = *held;
        for (const QString &id : {QStringLiteral("apple"), QStringLiteral("tiger"), QStringLiteral("warehouse")}) {
            // Looking up a missing id in the const hash gives a blank word and no error, so these
            // three ids have to stay in the catalog.
            const VocabularyQuestion question = VocabularyQuestion::make(catalog.words[id], QuestionKind::meaning, catalog.words);
            QCOMPARE(question.choices.size(), 4);
            QVERIFY(question.choices.contains(catalog.words[id].meaning));
        }
    }

    void promptsAndAnswers_data()
    {
        QTest::addColumn<QuestionKind>("kind");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("answer");
        QTest::newRow("listen") << QuestionKind::listen << "听发音，选词义" << "跑";
        QTest::newRow("meaning") << QuestionKind::meaning << "run" << "跑";
        QTest::newRow("spelling") << QuestionKind::spelling << "跑" << "run";
        // Both "Run" and "run" become blanks: the word is hidden whatever its case, or the capital
        // one would give the answer away.
        QTest::newRow("context") << QuestionKind::context << "____, ____, as fast as you can!" << "run";
    }

    void promptsAndAnswers()
    {
        QFETCH(QuestionKind, kind);
        QFETCH(QString, prompt);
        QFETCH(QString, answer);
        const VocabularyWord run{QStringLiteral("run"), QStringLiteral("跑"), QStringLiteral("Run, run, as fast as you can!"),
                                 QStringLiteral("跑，跑，尽快跑！"), 7};
        // The kind is set directly, so each one is tested apart from the grade's random pool. No
        // choices are needed, since neither prompt() nor answer() is expected to depend on them
        // here.
        const VocabularyQuestion question{QStringLiteral("run"), kind, {}, std::nullopt};
        QCOMPARE(question.prompt(run), prompt);
        QCOMPARE(question.answer(run), answer);
    }

    void judging_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << "apple" << "apple" << true;
        QTest::newRow("case") << "APPLE" << "apple" << true;
        QTest::newRow("outer spaces and line break") << "  Apple \n" << "apple" << true;
        // Only outer white space is forgiven. Two spaces inside a phrase stay an error, so
        // matches() must not collapse inner spaces.
        QTest::newRow("doubled inner space") << "ice  cream" << "ice cream" << false;
        QTest::newRow("other word") << "apples" << "apple" << false;
        QTest::newRow("chinese") << " 苹果 " << "苹果" << true;
    }

    void judging()
    {
        QFETCH(QString, response);
        QFETCH(QString, expected);
        QFETCH(bool, matches);
        QCOMPARE(VocabularyQuestion::matches(response, expected), matches);
    }

    void jsonRoundTripAndUnknownKind()
    {
        // Between them the two questions cover both optional parts: one has a gap and no choices,
        // the other has choices and no gap.
        const VocabularyQuestion letters{QStringLiteral("cat"), QuestionKind::letters, {}, 2};
        const VocabularyQuestion meaning{QStringLiteral("cat"), QuestionKind::meaning, {QStringLiteral("猫"), QStringLiteral("狗")},
                                         std::nullopt};
        QCOMPARE(VocabularyQuestion::fromJson(letters.toJson()), letters);
        QCOMPARE(VocabularyQuestion::fromJson(meaning.toJson()), meaning);
        // A missing gap leaves its key out of the object altogether; it is not written as null.
        QVERIFY(!meaning.toJson().toObject().contains(QStringLiteral("gap")));
        // Starts from a valid object and changes the kind alone, so the exception can only come
        // from the unknown kind and not from a missing field.
        QJsonObject unknown = meaning.toJson().toObject();
        unknown.insert(QStringLiteral("kind"), QStringLiteral("riddle"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, VocabularyQuestion::fromJson(unknown));
    }
};

KIVORA_REGISTER_TEST(VocabularyQuestionTest)
#include "VocabularyQuestionTest.moc"
