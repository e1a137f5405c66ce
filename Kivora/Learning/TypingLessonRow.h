#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace kivora {

class Trainer;

/// One row of the typing course's lesson ladder: the lesson of the fixed table with the key
/// line it practises, and where the child stands on it (locked, chosen, cleared, streak).
struct TypingLessonRow {
    Q_GADGET
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int targetSpeed MEMBER targetSpeed CONSTANT)
    Q_PROPERTY(QString keyLine MEMBER keyLine CONSTANT)
    Q_PROPERTY(bool locked MEMBER locked CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
    Q_PROPERTY(bool cleared MEMBER cleared CONSTANT)
    Q_PROPERTY(int streak MEMBER streak CONSTANT)

public:
    /// The lesson's level, 1 to 5.
    int id = 0;
    QString name;
    /// Characters a minute.
    int targetSpeed = 0;
    /// The keys or words the lesson practises, as the row names them.
    QString keyLine;
    /// Beyond the highest open lesson: not a button.
    bool locked = false;
    /// The lesson the child has chosen.
    bool selected = false;
    bool cleared = false;
    /// Passed rounds in a row on the lesson, as stored.
    int streak = 0;

    /// One row per lesson of the fixed table, in order, for a child of `grade`.
    static QList<TypingLessonRow> rows(const Trainer &model, qint64 grade);
    /// "ASDF JKL;" for lesson 1..., "3 年级常用英文单词" for the last one of a grade-3 child.
    static QString keyLineOf(int lessonID, qint64 grade);

    bool operator==(const TypingLessonRow &) const = default;
};

} // namespace kivora
