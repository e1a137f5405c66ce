#pragma once

#include "KivoraCore/Reading/ReadingKind.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivora {

/// One multiple-choice comprehension question.
struct ReadingQuestion {
    QString prompt;
    QStringList choices;
    /// Index of the right choice, from 0.
    qint64 answer = 0;
    QString explanation;

    static ReadingQuestion fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
    bool operator==(const ReadingQuestion &) const = default;
};

/// One section of a work: a passage typed in one go, then its questions.
struct ReadingSegment {
    QString text;
    QString meaning;
    QList<ReadingQuestion> quiz;
    /// Chinese works: one syllable (tone marks allowed) per letter of `text`.
    std::optional<QStringList> pinyin;
    /// Grammar works: the word of the passage to highlight.
    std::optional<QString> highlight;

    /// What letter typing types: the keyboard letters of the pinyin joined without a
    /// separator ("shān", "shuǐ" give "shanshui"), or the text itself without pinyin.
    QString typingText() const;
    /// The section's length in typing units: its characters in input-method mode, else
    /// the length of `typingText()`.
    qsizetype typingLength(bool inputMethod) const;

    static ReadingSegment fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
    bool operator==(const ReadingSegment &) const = default;
};

/// Where a work sits in the school curriculum.
struct ReadingCurriculum {
    qint64 grade = 1;
    /// 1 for the first term, 2 for the second.
    qint64 term = 1;
    QString topic;
    QString reference;

    /// "3 年级上册" for term 1, "3 年级下册" for any other term.
    QString label() const;

    static ReadingCurriculum fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
    bool operator==(const ReadingCurriculum &) const = default;
};

/// One work of the reading catalogue, identified by `id`.
struct ReadingWork {
    QString id;
    ReadingKind kind = ReadingKind::grammar;
    QString title;
    QString guide;
    /// Where the text comes from.
    QString source;
    std::optional<ReadingCurriculum> curriculum;
    /// Who reviewed the content; the catalogue refuses works without one.
    std::optional<QString> reviewedBy;
    QList<ReadingSegment> segments;
    /// Fables: the lesson of the story.
    std::optional<QString> moral;

    bool isChinese() const { return ReadingKinds::isChinese(kind); }

    static ReadingWork fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
    bool operator==(const ReadingWork &) const = default;
};

namespace ReadingPoints {

/// Reading points of `characters` correctly typed characters: one per twenty, rounded up.
qint64 points(qint64 characters);

} // namespace ReadingPoints

} // namespace kivora
