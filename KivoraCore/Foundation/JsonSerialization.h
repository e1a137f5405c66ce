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

/// Append to `text` what serialize writes for a string, a 64-bit integer and a number,
/// for writers of one fixed shape of object that build no QJsonValue. appendNumber throws
/// EncodingError for a non-finite number.
void appendString(QByteArray &text, QByteArrayView utf8, SerializeOptions options = {});
void appendInteger(QByteArray &text, qint64 integer);
void appendNumber(QByteArray &text, double number);

/// The value of one JSON text (any value, not only objects and arrays). Integers keep all
/// 64 bits. Throws DecodingError when the text is not valid JSON.
QJsonValue parse(const QByteArray &text);

} // namespace kivora::Json
