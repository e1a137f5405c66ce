#pragma once

#include <QJsonValue>

#include <optional>

namespace kivora {

/// The last change of each of the two access choices, each with its own revision.
struct LearningAccessEdit {
    /// One access choice and the number of times it has changed.
    struct Choice {
        /// Absent: set back to no parent choice.
        std::optional<bool> value;
        /// 1 for the first change, one more with every further change.
        qint64 revision = 0;

        static Choice fromJson(const QJsonValue &value);
        QJsonValue toJson() const;

        bool operator==(const Choice &) const = default;
    };

    /// The two flags of `LearningSettings`: reading unlocked, input method.
    struct Flags {
        std::optional<bool> reading;
        std::optional<bool> inputMethod;
    };

    /// The last change of `LearningSettings::readingUnlocked`.
    std::optional<Choice> reading;
    /// The last change of `LearningSettings::inputMethod`.
    std::optional<Choice> inputMethod;

    /// Records the change of each flag that differs (absent counts as a value of its own)
    /// as its new value under the next revision.
    void recordChange(const Flags &from, const Flags &to);

    static LearningAccessEdit fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const LearningAccessEdit &) const = default;
};

} // namespace kivora
