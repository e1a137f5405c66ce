#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace kivora::Json {

struct SerializeOptions {
    /// Object keys in the byte order of their UTF-8 text (= Unicode scalar order), for
    /// digests; otherwise keys come in any order.
    bool sortedKeys = false;
    /// Write "/" as it is instead of "\/".
    bool withoutEscapingSlashes = false;
};

/// Compact JSON text of `value`, the same bytes for the same value: non-ASCII characters
/// as UTF-8, integral numbers without a fraction (64-bit integers exact), other numbers in
/// the shortest form that reads back as the same double. Throws EncodingError for an
/// undefined value or a non-finite number.
QByteArray serialize(const QJsonValue &value, SerializeOptions options = {});

/// The value of one JSON text (any value, not only objects and arrays). Integers keep all
/// 64 bits. Throws DecodingError when the text is not valid JSON.
QJsonValue parse(const QByteArray &text);

} // namespace kivora::Json
