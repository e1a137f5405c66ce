/*
 * Builds the lesson ladder by joining the fixed lesson table with one trainer's progress. Each
 * call makes a fresh list, so rows are snapshots that do not follow later changes.
 */
#include "Kivora/Learning/TypingLessonRow.h"

#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Typing/Lesson.h"

namespace kivora {

QString TypingLessonRow::keyLineOf(int lessonID, qint64 grade)
{
    switch (lessonID) {
    case 1:
        return QStringLiteral("ASDF JKL;");
    case 2:
        return QStringLiteral("QWERTYUIOP");
    case 3:
        return QStringLiteral("ZXCVBNM");
    case 4:
        return QStringLiteral("通关后解锁「打字练习」");
    // Takes every ID outside 1 to 4; only here does the grade matter.
    default:
        return QString::number(grade) + QStringLiteral(" 年级常用英文单词");
    }
}

QList<TypingLessonRow> TypingLessonRow::rows(const Trainer &model, qint64 grade)
{
    QList<TypingLessonRow> rows;
    for (const Lesson &lesson : Lesson::all()) {
        TypingLessonRow row;
        row.id = lesson.id;
        row.name = lesson.name;
        row.targetSpeed = lesson.targetSpeed;
        row.keyLine = keyLineOf(lesson.id, grade);
        // With 3 unlocked, lessons 1 to 3 are open and 4 is locked.
        row.locked = lesson.id > model.progress().unlocked;
        row.selected = lesson.id == model.level();
        row.cleared = model.hasCleared(lesson.id);
        // A lesson without a stored streak counts as 0.
        row.streak = model.progress().streaks.value(lesson.id, 0);
        rows.append(row);
    }
    return rows;
}

} // namespace kivora
