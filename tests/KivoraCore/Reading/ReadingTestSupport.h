/*
 * Builds reading works from the inside out: a question goes into segments, the segments go into a
 * work, and two shortcuts return a ready proverb and a ready idiom.
 */
#pragma once

// Small reading works for the reading tests, built in code.

#include "KivoraCore/Reading/ReadingWork.h"

#include <QStringList>

namespace kivora::testing {

// The answer is stored as given and is not checked against the three options.
inline ReadingQuestion question(qint64 answer = 0)
{
    return {QStringLiteral("Which one?"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, answer,
            QStringLiteral("Because.")};
}

// The list holds equal copies of the default question, so 0 gives a segment without questions.
inline ReadingSegment englishSegment(const QString &text, int questions = 1)
{
    return {text, QStringLiteral("meaning"), QList<ReadingQuestion>(questions, question()), std::nullopt, std::nullopt};
}

// Fills the optional that englishSegment leaves empty. The pinyin is not matched against the text,
// so the caller keeps the two in step.
inline ReadingSegment chineseSegment(const QString &text, const QStringList &pinyin, int questions = 1)
{
    return {text, QStringLiteral("意思"), QList<ReadingQuestion>(questions, question()), pinyin, std::nullopt};
}

inline ReadingWork work(const QString &id, ReadingKind kind, const QList<ReadingSegment> &segments,
                        std::optional<ReadingCurriculum> curriculum = std::nullopt)
{
    ReadingWork result;
    result.id = id;
    result.kind = kind;
    result.title = QStringLiteral("Title ") + id;
    result.guide = QStringLiteral("guide");
    result.source = QStringLiteral("our own");
    result.curriculum = std::move(curriculum);
    result.reviewedBy = QStringLiteral("reviewer");
    result.segments = segments;
    // Other kinds keep the moral that a new ReadingWork starts with.
    if (kind == ReadingKind::story)
        result.moral = QStringLiteral("moral");
    return result;
}

/// A one-section English proverb of `text`.
inline ReadingWork proverb(const QString &id, const QString &text = QStringLiteral("abc"))
{
    return work(id, ReadingKind::proverb, {englishSegment(text)});
}

/// A Chinese idiom work with one section "山水。" typed as "shanshui".
inline ReadingWork mountainIdiom(const QString &id = QStringLiteral("idiom-1"))
{
    return work(id, ReadingKind::idiom,
                {chineseSegment(QStringLiteral("山水。"), {QStringLiteral("shān"), QStringLiteral("shuǐ")})});
}

} // namespace kivora::testing
