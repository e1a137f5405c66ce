#pragma once

#include "KivoraPlatform/Cloud/CloudAsset.h"
#include "KivoraPlatform/Cloud/CloudDate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <variant>

namespace kivora {

/// One typed field value of a record: text, 64-bit integer, double, bytes, date, asset or
/// list of texts. The type travels with the value, so an integer 1 and a double 1.0 stay apart.
using CloudValue = std::variant<QString, qint64, double, QByteArray, CloudDate, CloudAsset, QStringList>;

namespace CloudValues {

/// Bytes the value takes inside the record itself (an asset's file does not count).
qint64 inlineByteCount(const CloudValue &value);

} // namespace CloudValues

} // namespace kivora
