/*
 * Checks the table of five typing lessons and how adapted() gives the last lesson words to suit a
 * grade. The table tests read Lesson::all() directly, compare keys as sets and look up a finger
 * for the keys. The grade tests hand adapted() a lookup built by catalogueOf, whose counter shows
 * whether the catalogue was asked at all. Grades up to 6 get built-in words; higher ones ask the
 * catalogue once and fall back to the grade 6 words when it has no list.
 */
#include "KivoraCore/Typing/Finger.h"
#include "KivoraCore/Typing/Lesson.h"
#include "KivoraCore/Typing/TypingKeys.h"
#include "tests/support/TestRegistry.h"

#include <QMap>
#include <QSet>
#include <QTest>

#include <optional>

using namespace kivora;

/// Word lists by grade; none stands for a catalogue that failed to load.
using Catalogue = std::optional<QMap<int, QStringList>>;
// The macro specialises a Qt template, so it has to stand at global scope. The alias is needed
// too, because the comma in QMap<int, QStringList> would split the macro's argument in two.
Q_DECLARE_METATYPE(Catalogue)

namespace {

QSet<QString> keySet(const QString &text)
{
    // Held in a named list because begin and end must come from the same container. Repeated keys
    // collapse in the set, which lets a size comparison reveal them.
    const QStringList keys = TypingKeys::split(text);
    return {keys.begin(), keys.end()};
}

const QString homeKeys = QStringLiteral("asdfjkl;");
const QString topRow = QStringLiteral("qwertyuiop");
const QString bottomRow = QStringLiteral("zxcvbnm");

/// A catalogue lookup over fixed lists (none: the catalogue failed to load) that counts its calls.
Lesson::CatalogueSpellings catalogueOf(const Catalogue &catalogue, int *calls)
{
    // The lists are copied into the lambda, so it can outlive the argument. The counter is only
    // pointed to and must live as long as the lookup is used.
    return [catalogue, calls](int grade) -> std::optional<QStringList> {
        ++*calls;
        // A failed load and a grade without a list look the same to the caller. A grade whose list
        // is empty passes this test and yields an empty list instead.
        if (!catalogue || !catalogue->contains(grade))
            return std::nullopt;
        return catalogue->value(grade);
    };
}

// A failed check returns from this helper only; the calling test is marked as failed but runs on.
void verifyEveryKeyHasAFinger(const Lesson &lesson)
{
    QVERIFY(!lesson.patterns.isEmpty());
    // Spaces are dropped from the introduction alone, so "cat dog" is checked as "catdog", while a
    // space inside a pattern would itself need a finger.
    for (const QString &text : lesson.patterns + QStringList{QString(lesson.introduction).remove(u' ')}) {
        for (const QString &key : TypingKeys::split(text))
            QVERIFY2(Finger::forKey(key), qPrintable(QStringLiteral("lesson %1: %2").arg(lesson.id).arg(key)));
    }
}

} // namespace

class LessonTest : public QObject {
    Q_OBJECT

private slots:
    void lessonTable_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("targetSpeed");
        QTest::addColumn<QString>("introduction");
        QTest::addColumn<int>("patternCount");
        QTest::newRow("1") << 1 << QStringLiteral("基准键") << 20 << "fjdksla;" << 6;
        QTest::newRow("2") << 2 << QStringLiteral("上排字母") << 25 << "rueiwotyqp" << 7;
        QTest::newRow("3") << 3 << QStringLiteral("下排字母") << 30 << "vmcxbnz" << 8;
        QTest::newRow("4") << 4 << QStringLiteral("全键盘字母") << 35 << "fjruvm" << 9;
        QTest::newRow("5") << 5 << QStringLiteral("常用英文单词") << 40 << "cat dog" << 12;
    }
    void lessonTable()
    {
        QFETCH(int, level);
        QFETCH(QString, name);
        QFETCH(int, targetSpeed);
        QFETCH(QString, introduction);
        QFETCH(int, patternCount);

        QCOMPARE(Lesson::all().size(), 5);
        // Levels count from 1 and the list from 0; the size check above keeps the index in range.
        const Lesson &lesson = Lesson::all()[level - 1];
        QCOMPARE(lesson.id, level);
        QCOMPARE(lesson.name, name);
        QCOMPARE(lesson.targetSpeed, targetSpeed);
        QCOMPARE(lesson.introduction, introduction);
        QCOMPARE(lesson.patterns.size(), patternCount);
        verifyEveryKeyHasAFinger(lesson);
    }

    void tableIsBuiltOnceAndShared()
    {
        QCOMPARE(&Lesson::all(), &Lesson::all());
    }

    // The first three lessons introduce the home keys, then the top row, then the bottom
    // row; their patterns use only the keys introduced so far.
    void earlyLessonsStayOnTheirRows_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("introduced");
        QTest::addColumn<QString>("allowed");
        QTest::newRow("home keys") << 1 << homeKeys << homeKeys;
        QTest::newRow("top row") << 2 << topRow << homeKeys + topRow;
        // The allowed keys add up: 8 home, 10 top and 7 bottom keys make 25, which leaves out g
        // and h.
        QTest::newRow("bottom row") << 3 << bottomRow << homeKeys + topRow + bottomRow;
    }
    void earlyLessonsStayOnTheirRows()
    {
        QFETCH(int, level);
        QFETCH(QString, introduced);
        QFETCH(QString, allowed);

        const Lesson &lesson = Lesson::all()[level - 1];
        QCOMPARE(keySet(lesson.introduction), keySet(introduced));
        QCOMPARE(TypingKeys::split(lesson.introduction).size(), keySet(introduced).size()); // each key once
        for (const QString &pattern : lesson.patterns)
            QVERIFY2(keySet(allowed).contains(keySet(pattern)), qPrintable(pattern));
    }

    void builtInGradeWordsAreTwelveTypableWords()
    {
        for (int grade = 1; grade <= 6; ++grade) {
            const Lesson lesson = Lesson::all().last().adapted(grade);
            QCOMPARE(lesson.patterns.size(), 12);
            verifyEveryKeyHasAFinger(lesson);
            for (const QString &word : lesson.patterns)
                QVERIFY(!word.contains(u' ') && !word.isEmpty());
        }
    }

    void otherLessonsIgnoreTheGrade()
    {
        int calls = 0;
        // Grades 7 and 100 have lists here, so a lesson that took catalogue words would differ
        // from the table. The counter also catches a lookup whose answer is thrown away.
        const auto catalogue = catalogueOf(QMap<int, QStringList>{{7, {"Word"}}, {100, {"Word"}}}, &calls);
        for (int level = 1; level <= 4; ++level) {
            for (const int grade : {-5, 0, 1, 6, 7, 100})
                QCOMPARE(Lesson::all()[level - 1].adapted(grade, catalogue), Lesson::all()[level - 1]);
        }
        QCOMPARE(calls, 0);
    }

    void gradedLessonTakesTheGradesWords_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<Catalogue>("catalogue");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("introduction");
        QTest::addColumn<int>("catalogueCalls");

        const QString grade1 = "cat dog book pen bag red sun milk fish tree hand blue";
        const QString grade6 = "science museum hospital cinema traffic subway journey bicycle dictionary festival tomorrow country";
        const QStringList fourteen{"Alpha", "BRAVO", "charlie", "Delta", "echo", "foxtrot", "golf",
                                   "hotel", "india", "juliett", "kilo", "lima", "mike", "november"};
        // Grade 5 has a list that must not be used, grade 8 has none, and grade 10 has one without
        // words, which is not the same as having none.
        const Catalogue withGrades = QMap<int, QStringList>{{5, {"ignored"}}, {7, fourteen}, {9, {"Zebra"}}, {10, {}}};

        QTest::newRow("grade 1") << 1 << withGrades << grade1 << "cat dog" << 0;
        QTest::newRow("grade 3")
            << 3 << withGrades
            << "family mother father sister friend pencil morning orange seven water small today"
            << "family mother" << 0;
        QTest::newRow("grade 0 as grade 1") << 0 << withGrades << grade1 << "cat dog" << 0;
        QTest::newRow("negative grade as grade 1") << -3 << withGrades << grade1 << "cat dog" << 0;
        QTest::newRow("grade 5 never asks the catalogue")
            << 5 << withGrades
            << "holiday village bridge forest mountain river season autumn exercise weekend clever polite"
            << "holiday village" << 0;
        QTest::newRow("grade 6") << 6 << withGrades << grade6 << "science museum" << 0;
        // Of the fourteen words, "mike" and "november" fall past the limit of twelve, and "BRAVO"
        // becomes "bravo".
        QTest::newRow("grade 7 first twelve catalogue words, lower-cased")
            << 7 << withGrades
            << "alpha bravo charlie delta echo foxtrot golf hotel india juliett kilo lima"
            << "alpha bravo" << 1;
        QTest::newRow("grade 8 without a catalogue list as grade 6") << 8 << withGrades << grade6 << "science museum" << 1;
        QTest::newRow("catalogue failed to load") << 7 << Catalogue() << grade6 << "science museum" << 1;
        QTest::newRow("one catalogue word") << 9 << withGrades << "zebra" << "zebra" << 1;
        // An empty list counts as an answer: the lesson gets no patterns and an empty
        // introduction, with no fall-back to grade 6.
        QTest::newRow("empty catalogue list") << 10 << withGrades << "" << "" << 1;
    }
    void gradedLessonTakesTheGradesWords()
    {
        QFETCH(int, grade);
        QFETCH(Catalogue, catalogue);
        QFETCH(QString, words);
        QFETCH(QString, introduction);
        QFETCH(int, catalogueCalls);

        int calls = 0;
        const Lesson &table = Lesson::all().last();
        const Lesson lesson = table.adapted(grade, catalogueOf(catalogue, &calls));
        // Skipping empty parts turns an empty string into an empty list; a plain split would give
        // one empty word.
        QCOMPARE(lesson.patterns, words.split(u' ', Qt::SkipEmptyParts));
        QCOMPARE(lesson.introduction, introduction);
        QCOMPARE(calls, catalogueCalls);
        QCOMPARE(lesson.id, table.id);
        QCOMPARE(lesson.name, table.name);
        QCOMPARE(lesson.targetSpeed, table.targetSpeed);
    }

    void gradedLessonWithoutCatalogueUsesBuiltInWords()
    {
        QCOMPARE(Lesson::all().last().adapted(8), Lesson::all().last().adapted(6));
    }
};

KIVORA_REGISTER_TEST(LessonTest)
#include "LessonTest.moc"
