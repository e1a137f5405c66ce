#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QString>

#include <array>
#include <optional>

namespace kivora {

/// The kind of a reading work; the declaration order is the order of lists and of the
/// daily rotation.
enum class ReadingKind { grammar, proverb, poem, story, classical, idiom, saying, textbookEnglish, dailyChinese };

constexpr auto jsonRawValues(ReadingKind)
{
    using K = ReadingKind;
    return Json::rawValues<K>({
        {K::grammar, "grammar"},
        {K::proverb, "proverb"},
        {K::poem, "poem"},
        {K::story, "story"},
        {K::classical, "classical"},
        {K::idiom, "idiom"},
        {K::saying, "saying"},
        {K::textbookEnglish, "textbookEnglish"},
        {K::dailyChinese, "dailyChinese"},
    });
}

namespace ReadingKinds {

/// Every kind in declaration order.
constexpr std::array<ReadingKind, 9> all{ReadingKind::grammar,   ReadingKind::proverb,        ReadingKind::poem,
                                         ReadingKind::story,     ReadingKind::classical,      ReadingKind::idiom,
                                         ReadingKind::saying,    ReadingKind::textbookEnglish, ReadingKind::dailyChinese};

/// The raw value, "grammar" and so on.
QString rawValue(ReadingKind kind);
/// The kind of exactly one of the nine raw values (case-sensitive), else none.
std::optional<ReadingKind> fromRawValue(const QString &raw);
/// The shelf title, "英语语法" and so on.
QString title(ReadingKind kind);
/// Whether works of the kind are Chinese (typed by pinyin or the input method).
bool isChinese(ReadingKind kind);
/// Whether finishing a whole work of the kind earns the completion bonus.
bool hasCompletionBonus(ReadingKind kind);

} // namespace ReadingKinds

} // namespace kivora
