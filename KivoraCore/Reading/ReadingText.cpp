/*
 * Classifies letters and folds pinyin syllables to what a plain keyboard can type, using Unicode
 * properties and normalisation.
 */
#include "KivoraCore/Reading/ReadingText.h"

#include <QRegularExpression>

#include <unicode/uchar.h>

namespace kivora::ReadingText {

bool isLetter(const QString &character)
{
    if (character.isEmpty())
        return false;
    // Characters beyond U+FFFF take two QChars, and the property must be looked up for the joined
    // code point.
    const char32_t first = character.at(0).isHighSurrogate() && character.size() > 1
        ? QChar::surrogateToUcs4(character.at(0), character.at(1))
        : character.at(0).unicode();
    return u_hasBinaryProperty(UChar32(first), UCHAR_ALPHABETIC);
}

QString keyboardPinyin(const QString &syllable)
{
    static const QRegularExpression umlauts(QStringLiteral("[üǖǘǚǜ]"));
    QString letters = syllable;
    // This must precede the decomposition, which would split ü into u and a mark and turn "lǜ"
    // into "lu".
    letters.replace(umlauts, QStringLiteral("v"));
    // Decomposing puts every tone mark after its vowel; dropping the marks folds the tones.
    const QString decomposed = letters.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.normalized(QString::NormalizationForm_C);
}

} // namespace kivora::ReadingText
