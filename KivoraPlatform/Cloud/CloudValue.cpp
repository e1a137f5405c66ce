/*
 * Sizes a field value by testing the variant's alternatives in turn; whatever no test catches
 * counts as a fixed 8 bytes.
 */
#include "KivoraPlatform/Cloud/CloudValue.h"

namespace kivora::CloudValues {

qint64 inlineByteCount(const CloudValue &value)
{
    // Counts UTF-8 bytes, not UTF-16 units: "é" is one QChar but gives 2.
    if (const auto *text = std::get_if<QString>(&value))
        return text->toUtf8().size();
    if (const auto *bytes = std::get_if<QByteArray>(&value))
        return bytes->size();
    if (const auto *texts = std::get_if<QStringList>(&value)) {
        qint64 count = 0;
        for (const QString &text : *texts)
            count += text.toUtf8().size();
        return count;
    }
    // Must come before the fallback, which would count an asset as 8.
    if (std::holds_alternative<CloudAsset>(value))
        return 0;
    return 8; // integers, doubles and dates
}

} // namespace kivora::CloudValues
