#include "KivoraAI/Safety/UserCharacters.h"

#include <QTextBoundaryFinder>

namespace kivora::UserCharacters {

namespace {

// The position after the `limit`-th character, or -1 when the text has no more than that.
qsizetype endOfCharacters(const QString &text, qsizetype limit)
{
    // A text of at most `limit` UTF-16 units has at most `limit` characters.
    if (text.size() <= limit)
        return -1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype counted = 0; counted < limit; ++counted) {
        if (finder.toNextBoundary() == -1)
            return -1;
    }
    const qsizetype end = finder.position();
    return end < text.size() ? end : -1;
}

} // namespace

qsizetype count(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (finder.toNextBoundary() != -1)
        ++characters;
    return characters;
}

QString prefix(const QString &text, qsizetype limit)
{
    const qsizetype end = endOfCharacters(text, limit);
    return end < 0 ? text : text.left(end);
}

} // namespace kivora::UserCharacters
