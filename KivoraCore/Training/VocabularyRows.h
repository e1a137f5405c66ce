#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivora {

/// One row of vocabularyRound as a learning history carries it. The questions travel as the
/// stored JSON array; every JSON key equals the field name and all are required.
struct VocabularyRoundRow {
    QString id;
    qint64 sequence = 0;
    qint64 grade = 0;
    QStringList cards;
    QJsonArray questions;
    qint64 cardsSeen = 0;
    /// Word ids whose answer was helped; the order carries no meaning.
    QStringList hints;

    static VocabularyRoundRow fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const VocabularyRoundRow &) const = default;
};

/// One row of vocabularyAttempt as a learning history carries it. Every JSON key equals the
/// field name; "stage" is the only optional one.
struct VocabularyAttemptRow {
    QString roundID;
    QString wordID;
    Date date;
    /// The family day of `date`, "YYYY-MM-DD".
    QString day;
    QString response;
    bool correct = false;
    /// 1 when the word became learned, 2 when it became mastered.
    std::optional<qint64> stage;
    bool counted = false;
    qint64 stars = 0;
    qint64 seconds = 0;

    static VocabularyAttemptRow fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const VocabularyAttemptRow &) const = default;
};

/// Every vocabulary round and answer of a child. JSON: "rounds" and "attempts", both required.
struct VocabularyRows {
    QList<VocabularyRoundRow> rounds;
    QList<VocabularyAttemptRow> attempts;

    static VocabularyRows fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const VocabularyRows &) const = default;
};

} // namespace kivora
