/*
 * Gives blob and text values one byte form; a value of another type yields nullopt and is never
 * converted.
 */
#include "KivoraCore/Wallet/StoredBytes.h"

#include "KivoraCore/Database/SqlValue.h"

namespace kivora {

std::optional<QByteArray> storedBytes(const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Blob:
        return value.toBlob();
    case SqlValue::Type::Text:
        return value.toText().toUtf8();
    default:
        return std::nullopt;
    }
}

} // namespace kivora
