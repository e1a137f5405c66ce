/*
 * Builds the maps of plain values that word and question cards are filled from, and tells whether
 * a typed answer has any content. Pictures are found through a file name derived from the term,
 * and an address is given only when that resource exists. A question's map combines the question
 * with its word, after a listening question has been turned into a meaning question if listening
 * is off.
 */
#include "Kivora/Vocabulary/VocabularyCardText.h"

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QFile>

namespace kivora {

// Joins the runs of letters and digits with hyphens, in lower case: "Don't stop!" gives
// "don-t-stop". A term without letters or digits gives an empty name.
QString vocabularyArtName(const QString &term)
{
    QStringList pieces;
    QString piece;
    // Works on whole code points, so a character outside the 16-bit range is not split into two
    // surrogates.
    const QList<uint> codePoints = term.toLower().toUcs4();
    for (const uint codePoint : codePoints) {
        if (QChar::isLetterOrNumber(char32_t(codePoint))) {
            piece += QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1);
        } else if (!piece.isEmpty()) {
            // Flushing only a non-empty piece makes several separators in a row count as one and
            // leaves no hyphen at the start.
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces.join(u'-');
}

std::optional<QUrl> vocabularyArtURL(const QString &term, int grade, VocabularyArtHalf half)
{
    const QString name = vocabularyArtName(term);
    // Without this check the path would end in "/.webp".
    if (name.isEmpty())
        return std::nullopt;
    const QString folder = half == VocabularyArtHalf::word ? QStringLiteral("words") : QStringLiteral("examples");
    const QString path = QStringLiteral(":/VocabularyArt/grade-%1/%2/%3.webp").arg(grade).arg(folder, name);
    if (!QFile::exists(path))
        return std::nullopt;
    // QFile takes resource paths as ":/…" while a URL needs "qrc:/…", so
    // ":/VocabularyArt/grade-3/words/apple.webp" just gains the prefix "qrc".
    return QUrl(QStringLiteral("qrc") + path);
}

QVariantMap wordCardValue(const VocabularyWord &word)
{
    // A missing picture becomes an empty string, so the map has the same keys for each word.
    const auto art = [&](const QString &term, VocabularyArtHalf half) {
        const std::optional<QUrl> url = vocabularyArtURL(term, word.grade, half);
        return url ? url->toString() : QString();
    };
    return {{QStringLiteral("id"), word.id()},
            {QStringLiteral("spelling"), word.spelling},
            {QStringLiteral("meaning"), word.meaning},
            {QStringLiteral("example"), word.example},
            {QStringLiteral("translation"), word.translation},
            {QStringLiteral("grade"), word.grade},
            {QStringLiteral("wordArt"), art(word.spelling.toLower(), VocabularyArtHalf::word)},
            {QStringLiteral("exampleArt"), art(word.example, VocabularyArtHalf::example)}};
}

namespace {

// Expects the question after questionCardValue() has settled its kind; otherwise a listening
// question shown as a meaning question would lack its example.
QString questionDetail(const VocabularyQuestion &question, const VocabularyWord &word)
{
    using Kind = VocabularyQuestion::Kind;
    switch (question.kind) {
    case Kind::listen:
        return QString();
    case Kind::meaning:
        return word.example;
    case Kind::letters:
        return QStringLiteral("填入缺少的字母 · ") + word.meaning;
    case Kind::spelling:
        // Counts every code point of the spelling, spaces and hyphens included: "ice cream" gives
        // 9.
        return QStringLiteral("写出对应词卡的英文 · %1 个字母").arg(word.spelling.toUcs4().size());
    case Kind::context:
        return word.translation + QStringLiteral("　·　目标词义：") + word.meaning;
    }
    return QString();
}

} // namespace

QVariantMap questionCardValue(const VocabularyQuestion &asked, const VocabularyWord &word, bool listening)
{
    using Kind = VocabularyQuestion::Kind;
    VocabularyQuestion question = asked;
    // Changed on the copy before the map is built, so that kind, prompt, instruction, detail and
    // speakText all agree. The changed question has an empty speakText and leaves `asked` as it
    // was.
    if (question.kind == Kind::listen && !listening)
        question.kind = Kind::meaning;
    return {{QStringLiteral("wordID"), question.wordID},
            {QStringLiteral("kind"), Json::encode(question.kind).toString()},
            {QStringLiteral("kindValue"), int(question.kind)},
            {QStringLiteral("prompt"), question.prompt(word)},
            {QStringLiteral("instruction"), question.kind == Kind::meaning ? QStringLiteral("选出正确的中文意思") : QString()},
            {QStringLiteral("detail"), questionDetail(question, word)},
            {QStringLiteral("speakText"), question.kind == Kind::listen ? word.spelling : QString()},
            {QStringLiteral("choices"), question.choices},
            {QStringLiteral("placeholder"),
             question.kind == Kind::letters ? QStringLiteral("填写字母") : QStringLiteral("填写单词")}};
}

bool typedAnswerReady(const QString &response)
{
    // Only spaces and tabs count as blank. An empty response never enters the loop and is not
    // ready.
    for (const QChar character : response) {
        if (character != u' ' && character != u'\t')
            return true;
    }
    return false;
}

} // namespace kivora
