#pragma once

#include <QString>
#include <QUuid>

namespace kivora {

/// The text form of an id in names, keys, records and QML: upper-case hexadecimal in
/// 8-4-4-4-12 groups, without braces.
QString uuidText(const QUuid &id);

} // namespace kivora
