#pragma once

#include "KivoraCore/Vocabulary/VocabularyQuestion.h"
#include "KivoraCore/Vocabulary/VocabularyWord.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace kivora {

/// The two halves of a word card, each of which may have a picture.
enum class VocabularyArtHalf { word, example };

/// The resource name of a picture for `term`: lower-cased, cut at every character that is
/// neither a letter nor a number, empty pieces dropped, the rest joined by "-"
/// ("I like apples." gives "i-like-apples", "o'clock" gives "o-clock").
QString vocabularyArtName(const QString &term);
/// The picture of `term` of a word of `grade` among the program's resources
/// (":/VocabularyArt/grade-<grade>/<words|examples>/<name>.webp"), or none when the
/// program carries no such picture. Nothing is cached: the look-up runs on every call.
std::optional<QUrl> vocabularyArtURL(const QString &term, int grade, VocabularyArtHalf half);

/// What QML shows of a word: "id", "spelling", "meaning", "example", "translation",
/// "grade", and "wordArt" / "exampleArt" (a picture's address, empty without one).
QVariantMap wordCardValue(const VocabularyWord &word);

/// What the question card shows of `question` about `word`:
/// - "wordID", "kind" (the kind's JSON word), "kindValue" (the kind as QML compares it,
///   `VocabularyQuestionKind.Listen` …), "prompt";
/// - "instruction": "选出正确的中文意思" for a meaning question, else empty;
/// - "detail": the kind's second line (empty for a listening question, whose second row is
///   the read-aloud button of "speakText");
/// - "choices" (empty for a typed answer) and "placeholder" ("填写字母" for a missing
///   letter, else "填写单词").
/// Without `listening` (read-aloud would not be heard) a listening question is shown as the
/// meaning question it equals in choices and answer: the spelling is shown, not heard.
QVariantMap questionCardValue(const VocabularyQuestion &question, const VocabularyWord &word, bool listening);

/// Whether a typed answer may be sent: something besides spaces and tabs at its ends.
bool typedAnswerReady(const QString &response);

} // namespace kivora
