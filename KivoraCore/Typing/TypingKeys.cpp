/*
 * Cuts text into typing keys and compares keys by character rather than by code unit.
 */
#include "KivoraCore/Typing/TypingKeys.h"

#include <QTextBoundaryFinder>

namespace kivora::TypingKeys {

QStringList split(const QString &text)
{
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The end of the text is itself a boundary, so the last character is appended before -1 ends
    // the loop. Empty text gives an empty list.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        characters.append(text.mid(start, end - start));
        start = end;
    }
    return characters;
}

bool same(const QString &first, const QString &second)
{
    if (first == second)
        return true;
    return first.normalized(QString::NormalizationForm_C) == second.normalized(QString::NormalizationForm_C);
}

} // namespace kivora::TypingKeys
