#pragma once

#include <QByteArray>
#include <QString>

namespace kivora::test {

/// `encoded` (a binary property list) with the last character of the string `text` turned
/// into U+0000, in whichever form the writer stored it: UTF-16 for text beyond ASCII, one
/// byte each otherwise. The writer cannot make such a string itself: it takes C strings.
inline QByteArray withLastCharacterNul(QByteArray encoded, const QString &text)
{
    QByteArray stored;
    bool wide = false;
    for (const QChar character : text)
        wide = wide || character.unicode() > 0x7F;
    for (const QChar character : text) {
        if (wide)
            stored.append(char(character.unicode() >> 8));
        stored.append(char(character.unicode() & 0xFF));
    }
    const qsizetype at = encoded.indexOf(stored);
    if (at < 0)
        return {};
    const qsizetype width = wide ? 2 : 1;
    encoded.replace(at + stored.size() - width, width, QByteArray(width, '\0'));
    return encoded;
}

} // namespace kivora::test
