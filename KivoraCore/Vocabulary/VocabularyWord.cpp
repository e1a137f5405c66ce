/*
 * Blanks a word out of a text by copying the stretches between regular-expression matches and
 * writing a fixed gap for each match.
 */
#include "KivoraCore/Vocabulary/VocabularyWord.h"

#include <QRegularExpression>

namespace kivora {

QString VocabularyWord::cloze() const
{
    return VocabularyCloze::blankOut(example, spelling);
}

QString VocabularyCloze::blankOut(const QString &text, const QString &word, int *replaced)
{
    // Escaping keeps punctuation in a phrase literal, and the Unicode option lets \b count
    // accented letters as word characters.
    const QRegularExpression wholeWord(QStringLiteral("\\b") + QRegularExpression::escape(word)
                                           + QStringLiteral("\\b"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
    QString result;
    qsizetype copiedUpTo = 0;
    int count = 0;
    for (auto matches = wholeWord.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        // For "Cat, cat!" and "cat", the matches at 0-3 and 5-8 contribute "" and ", ", and the
        // tail "!" completes "____, ____!".
        result += QStringView(text).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        result += QStringLiteral("____");
        copiedUpTo = match.capturedEnd();
        ++count;
    }
    result += QStringView(text).mid(copiedUpTo);
    if (replaced)
        *replaced = count;
    return result;
}

} // namespace kivora
