#pragma once

#include <QString>

#include <optional>

namespace kivora {

/// The editor's duration field read as seconds: none for an empty text; otherwise the whole
/// text must be one number as the C library reads it in the C locale (sign, decimals,
/// exponent, the hexadecimal form, "inf", "nan"), with no white space before it and nothing
/// after it. PairingFailure "请用秒数填写时长。" otherwise. Whether the value is a usable
/// duration is the library's check.
std::optional<double> parseVideoSeconds(const QString &text);

} // namespace kivora
