/*
 * Checks the list of typing lesson rows computed from a trainer's progress, its chosen level and a
 * grade. The row tests set a progress snapshot, ask TypingLessonRow::rows for the list, and look
 * at the locked, selected, cleared and streak values. Rows count from 0 and lessons from 1, so
 * rows[1] is lesson 2. The table of key lines calls keyLineOf directly and needs no trainer.
 */
#include "Kivora/Learning/TypingLessonRow.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Typing/Lesson.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

namespace {

/// A model that never opens a database: the rows read only its progress and level.
std::unique_ptr<Trainer> trainerWithoutStore()
{
    // The store factory throws instead of returning null, so no store can come out of it.
    return std::make_unique<Trainer>([]() -> std::shared_ptr<TrainingStore> { throw std::runtime_error("none"); },
                                     [] { return true; });
}

// The streaks map is keyed by lesson number: {{2, 1}} gives lesson 2 one passed round, read back
// as rows[1].streak.
ProgressSnapshot progressOf(int unlocked, QMap<int, int> streaks)
{
    ProgressSnapshot progress;
    progress.taught = true;
    progress.unlocked = unlocked;
    progress.streaks = std::move(streaks);
    return progress;
}

} // namespace

class TypingLessonRowTest : public QObject {
    Q_OBJECT

private slots:
    // The course a child on lesson 2 with one passed round sees.
    void rowsOfAChildOnLessonTwo()
    {
        auto model = trainerWithoutStore();
        model->setProgress(progressOf(2, {{2, 1}}));
        model->setLevel(2);
        const QList<TypingLessonRow> rows = TypingLessonRow::rows(*model, 3);
        // A wrong count ends the test here, before the loop indexes both lists with the same i.
        QCOMPARE(rows.size(), Lesson::all().size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].id, Lesson::all()[i].id);
            QCOMPARE(rows[i].name, Lesson::all()[i].name);
            QCOMPARE(rows[i].targetSpeed, Lesson::all()[i].targetSpeed);
        }
        // With unlocked at 2, lesson 1 lies below it and is cleared, lesson 2 is open, and lessons
        // 3 to 5 are locked.
        QVERIFY(rows[0].cleared && !rows[0].locked && !rows[0].selected);
        QVERIFY(rows[1].selected && !rows[1].cleared && !rows[1].locked);
        QCOMPARE(rows[1].streak, 1);
        for (int i = 2; i < 5; ++i)
            QVERIFY(rows[i].locked && !rows[i].selected && !rows[i].cleared);
        // The grade 3 given to rows() comes out in the last lesson's key line.
        QCOMPARE(rows[4].keyLine, QStringLiteral("3 年级常用英文单词"));
    }

    // A stored streak beyond three is shown as stored; the first lesson is never locked.
    void streaksAreShownAsStored()
    {
        auto model = trainerWithoutStore();
        model->setProgress(progressOf(1, {{1, 4}}));
        const QList<TypingLessonRow> rows = TypingLessonRow::rows(*model, 1);
        QVERIFY(!rows[0].locked);
        QCOMPARE(rows[0].streak, 4);
        // Lesson 3 has no entry in the map, so its streak is 0.
        QCOMPARE(rows[2].streak, 0);
    }

    // Choosing another lesson moves the selection; the last lesson opens at level 5 but
    // is only cleared with the final lesson.
    void selectionFollowsTheChosenLevel()
    {
        auto model = trainerWithoutStore();
        model->setProgress(progressOf(5, {}));
        model->setLevel(4);
        QList<TypingLessonRow> rows = TypingLessonRow::rows(*model, 1);
        QVERIFY(rows[3].selected && rows[3].cleared);
        QVERIFY(!rows[4].locked && !rows[4].cleared);
        model->setLevel(5);
        // The list is a snapshot, so it is computed again after the level changes.
        rows = TypingLessonRow::rows(*model, 1);
        QVERIFY(!rows[3].selected && rows[4].selected);
    }

    // QTest runs this first, then calls keyLines once per row. The grade column is qint64, so the
    // values need qint64(...): a plain int would not match the column's type.
    void keyLines_data()
    {
        QTest::addColumn<int>("lesson");
        QTest::addColumn<qint64>("grade");
        QTest::addColumn<QString>("keyLine");
        QTest::newRow("home row") << 1 << qint64(1) << QStringLiteral("ASDF JKL;");
        QTest::newRow("top row") << 2 << qint64(1) << QStringLiteral("QWERTYUIOP");
        QTest::newRow("bottom row") << 3 << qint64(1) << QStringLiteral("ZXCVBNM");
        QTest::newRow("unlocks reading") << 4 << qint64(6) << QStringLiteral("通关后解锁「打字练习」");
        QTest::newRow("words of grade 1") << 5 << qint64(1) << QStringLiteral("1 年级常用英文单词");
        QTest::newRow("words of grade 6") << 5 << qint64(6) << QStringLiteral("6 年级常用英文单词");
    }

    void keyLines()
    {
        QFETCH(int, lesson);
        QFETCH(qint64, grade);
        QFETCH(QString, keyLine);
        QCOMPARE(TypingLessonRow::keyLineOf(lesson, grade), keyLine);
    }
};

KIVORA_REGISTER_TEST(TypingLessonRowTest)
#include "TypingLessonRowTest.moc"
