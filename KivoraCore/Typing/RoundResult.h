#pragma once

#include <QJsonValue>
#include <QUuid>

namespace kivora {

/// The stored record of one finished practice round.
///
/// JSON: an object with exactly the keys "id", "level", "correct", "attempts" and
/// "eligible", all required.
struct RoundResult {
    /// The round's id; the key of the stored round.
    QUuid id;
    /// The lesson's id, 1 to 5.
    qint64 level = 0;
    /// Correct keystrokes.
    qint64 correct = 0;
    /// Counted keystrokes, correct or not.
    qint64 attempts = 0;
    /// Whether the round may count at all (no long pause, held-key repeat or paste, and
    /// at most 400 keystrokes a minute).
    bool eligible = false;

    /// A round lasts three minutes of active typing.
    static constexpr double minutes = 3.0;
    /// Share of correct keystrokes a round needs to pass.
    static constexpr double passingAccuracy = 0.95;

    /// `correct` / `attempts`; 0 without attempts.
    double accuracy() const;
    /// Correct characters a minute.
    double speed() const;
    /// Eligible, at least one attempt, accuracy of at least 95 % and a speed that reaches
    /// the target speed of the lesson of `level`. A level outside the lesson table never passes.
    bool passed() const;

    /// Throws DecodingError for a missing key or a value of the wrong type.
    static RoundResult fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const RoundResult &) const = default;
};

} // namespace kivora
