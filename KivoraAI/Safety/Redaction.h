#pragma once

#include <QString>

namespace kivora::Redaction {

/// What stands in for a personal detail.
inline constexpr const char16_t *hiddenText = u"（已隐去）";
/// The name that stands in for the child's nickname.
inline constexpr const char16_t *placeholderName = u"小明";

/// `text` with e-mail addresses, links, phone-like numbers and street addresses replaced by
/// "（已隐去）", in that order (each pass sees the previous one's output). Never fails.
QString redacted(const QString &text);

/// `text` with every exact occurrence of `nickname` replaced by "小明" (nothing for an
/// empty nickname), then redacted.
QString withoutPersonalDetails(const QString &text, const QString &nickname);

} // namespace kivora::Redaction
