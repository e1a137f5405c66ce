
#include "KivoraCore/Foundation/UuidText.h"

namespace kivora {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace kivora
