#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Video/LibraryWebPage.h"
#include "KivoraCore/Video/VaultMedia.h"

#include <variant>

namespace kivora {

/// Where a library video's content is: a vault file or a video web page. In JSON one of
/// {"file":{"_0":media}} and {"web":{"_0":page}}.
using LibrarySource = std::variant<VaultMedia, LibraryWebPage>;

template <>
struct JsonCoding<LibrarySource> {
    /// "Invalid number of keys found, expected one." unless exactly one of the two cases.
    static LibrarySource decode(const QJsonValue &json, const JsonPath &path);
    static QJsonValue encode(const LibrarySource &source);
};

} // namespace kivora
