#pragma once

#include <QString>
#include <QUuid>

namespace kivora {

/// An id as the screen's rows, routes and sheets name it: upper-case hexadecimal in
/// 8-4-4-4-12 groups, without braces.
inline QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace kivora
