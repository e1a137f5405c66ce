#pragma once

#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Vocabulary/VocabularyWord.h"

#include <QHash>
#include <QJsonValue>
#include <QStringList>

#include <optional>

namespace kivora {

/// One quiz question about one word: what is asked, the meanings offered for a choice and,
/// for a missing-letter question, where the letter is missing.
struct VocabularyQuestion {
    enum class Kind {
        listen, ///< the word is heard; choose its meaning
        meaning, ///< the spelling is shown; choose its meaning
        letters, ///< the spelling with one letter missing; type the letter
        spelling, ///< the meaning is shown; type the spelling
        context, ///< the example with the word blanked out; type the spelling
    };

    QString wordID;
    Kind kind = Kind::meaning;
    /// The offered meanings of a multiple-choice question (shuffled); empty for typing.
    QStringList choices;
    /// For `letters`: the position of the missing character, from 0.
    std::optional<qint64> gap;

    /// A question about `word`; without `kind` one of the kinds of the word's grade is drawn
    /// at random (grades 1–2 listen/meaning; 3–6 also letters/spelling; 7–9 meaning,
    /// spelling and twice context). Distractors are meanings of other words of the same
    /// grade in `words`, taken from the word's group of related words first, then from the
    /// grade's filler words; all choices differ and exactly one is the word's meaning.
    /// A missing letter is never the first character and always a letter; a spelling
    /// without such a position is asked as `meaning` instead. Never fails.
    static VocabularyQuestion make(const VocabularyWord &word, std::optional<Kind> kind,
                                   const QHash<QString, VocabularyWord> &words);

    /// The line shown for the question about `word`.
    QString prompt(const VocabularyWord &word) const;
    /// The expected answer: the meaning, the missing letter or the spelling.
    QString answer(const VocabularyWord &word) const;
    /// Whether `response`, without white space at either end, equals `expected` ignoring
    /// letter case (inner spaces must match).
    static bool matches(const QString &response, const QString &expected);

    bool operator==(const VocabularyQuestion &) const = default;

    static VocabularyQuestion fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

constexpr auto jsonRawValues(VocabularyQuestion::Kind)
{
    using K = VocabularyQuestion::Kind;
    return Json::rawValues<K>({{K::listen, "listen"},
                               {K::meaning, "meaning"},
                               {K::letters, "letters"},
                               {K::spelling, "spelling"},
                               {K::context, "context"}});
}

} // namespace kivora
