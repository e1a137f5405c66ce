/*
 * Steps through grapheme boundaries to count or cut text by visible characters.
 */
#include "KivoraCore/Foundation/GraphemeText.h"

#include <QTextBoundaryFinder>

namespace kivora::GraphemeText {

qsizetype count(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    // The finder starts at position 0, so each boundary reached closes one cluster.
    while (finder.toNextBoundary() != -1)
        ++clusters;
    return clusters;
}

qsizetype prefixLength(const QString &text, qsizetype characters)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // A count of zero or less skips the loop and gives 0.
    for (qsizetype taken = 0; taken < characters; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text.size();
        end = next;
    }
    return end;
}

} // namespace kivora::GraphemeText
