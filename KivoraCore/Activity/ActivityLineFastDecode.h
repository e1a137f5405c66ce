#pragma once

#include "KivoraCore/Activity/ActivityLine.h"

#include <QByteArrayView>

#include <optional>

/// Decoding a journal line without building a JSON document first: the parent's log
/// decodes every line it shows, and the document costs most of that.
namespace kivora::ActivityLineFastDecode {

/// The line `text` holds, when it is a JSON object whose members this reader understands
/// for sure (strings, true, false, null, and objects only under "video" and
/// "videoDestination"; unknown members of any JSON kind) and that decodes. Nothing
/// otherwise: then only the full decoder can tell, and it gives the same line for every
/// text this one accepts.
std::optional<ActivityLine> decode(QByteArrayView text);

} // namespace kivora::ActivityLineFastDecode
