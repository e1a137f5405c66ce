
#include "KivoraCore/Foundation/UuidText.h"

namespace kivora {

QString uuidText(const QUuid &id)
{
    // Hex digits and hyphens only: upper-cased as ASCII, far cheaper than QString::toUpper
    // (a sync pass names every child's zones and records with it).
    QString text = id.toString(QUuid::WithoutBraces);
    for (QChar &character : text) {
        if (character >= u'a' && character <= u'f')
            character = QChar(character.unicode() - (u'a' - u'A'));
    }
    return text;
}

} // namespace kivora
