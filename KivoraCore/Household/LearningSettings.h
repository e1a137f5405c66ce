#pragma once

#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace kivora {

/// A child's grade and the parent's two access choices, in the household's child record
/// and in the local child profile.
struct LearningSettings {
    /// The valid primary-school grades.
    static constexpr std::array<qint64, 6> grades{1, 2, 3, 4, 5, 6};

    /// Grade 1 to 6 when set by an edit; decoding keeps any stored number, except that
    /// 7, 8 and 9 (from earlier versions) read as 6.
    qint64 grade = 1;
    /// The parent's early unlock of reading practice; absent: no parent choice.
    std::optional<bool> readingUnlocked;
    /// The parent's choice of typing through the system input method; absent: the grade decides.
    std::optional<bool> inputMethod;

    /// Settings with a grade and an input-method choice, without a reading choice.
    static LearningSettings make(qint64 grade, std::optional<bool> inputMethod);

    /// "3 年级".
    static QString gradeTitle(qint64 grade);

    /// `inputMethod` when chosen, else whether the grade is 3 or more.
    bool inputMethodEnabled() const;

    static LearningSettings fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const LearningSettings &) const = default;
};

} // namespace kivora
