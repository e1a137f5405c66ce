#pragma once

#include <QMap>

namespace kivora {

struct LearningSettings;

/// A child's progress through the typing course as the learning window reads it. A
/// default-made value is the progress of a child who has done nothing yet.
struct ProgressSnapshot {
    /// Passed rounds in a row that clear a lesson for good and open the next one.
    static constexpr int clearingStreak = 3;

    /// Whether the keyboard tutorial was taught.
    bool taught = false;
    /// The highest lesson the child may open, 1 to 5.
    int unlocked = 1;
    /// Whether reading was opened for the child regardless of typing progress.
    bool readingOverride = false;
    /// The streak (0 to 3) of every lesson that has a stored round, by lesson number.
    QMap<int, int> streaks;

    /// Lesson 5 is open (lesson 4 cleared) or reading was opened by hand.
    bool canRead() const;
    /// Lesson 5 is open, or else the family's reading choice when it made one, and only
    /// without one the opening by hand: a family's "no" closes reading below lesson 5.
    bool canRead(const LearningSettings &settings) const;

    bool operator==(const ProgressSnapshot &) const = default;
};

} // namespace kivora
