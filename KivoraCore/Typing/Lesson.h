#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kivora {

/// One lesson of the finger-typing course. The five lessons are the fixed table
/// `Lesson::all()`; level L is element L − 1 and the last one is the final lesson.
struct Lesson {
    /// 1 to 5; also the lesson's level number.
    int id = 0;
    QString name;
    /// Correct characters a minute a round must reach to pass.
    int targetSpeed = 0;
    /// The warm-up keys, typed one by one before a timed round.
    QString introduction;
    /// The pieces a timed round shuffles and joins into its key sequence.
    QStringList patterns;

    /// The word spellings the vocabulary catalogue lists for a grade, in catalogue order;
    /// none when the catalogue failed to load or has no list for that grade.
    using CatalogueSpellings = std::function<std::optional<QStringList>(int grade)>;

    /// The lesson whose patterns are school words of the child's grade.
    static constexpr int gradedLessonID = 5;
    /// Grades from which the vocabulary catalogue supplies the words of the graded lesson.
    static constexpr int firstCatalogueGrade = 7;
    /// How many words the graded lesson takes.
    static constexpr int gradedWordCount = 12;

    /// The five lessons, built once on first use and shared.
    static const QList<Lesson> &all();

    /// The lesson as the course uses it for a child of `grade`. Every lesson but the graded
    /// one comes back unchanged. The graded lesson takes the first twelve catalogue words
    /// of the grade (lower-cased) from grade 7 on, when `catalogue` has them, and otherwise
    /// the built-in list of the grade clamped to 1 to 6; its introduction becomes its first
    /// two patterns joined by a space. `catalogue` is asked only for the graded lesson and
    /// only from grade 7 on; leave it empty where no catalogue is available.
    Lesson adapted(int grade, const CatalogueSpellings &catalogue = {}) const;

    bool operator==(const Lesson &) const = default;
};

} // namespace kivora
