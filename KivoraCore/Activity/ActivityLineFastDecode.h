#pragma once

#include "KivoraCore/Activity/ActivityLine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

/// Decoding a journal line without building a JSON document first: the parent's log
/// decodes every line it shows, and the document costs most of that.
namespace kivora::ActivityLineFastDecode {

/// The line `text` holds, when it is a JSON object whose members this reader understands
/// for sure (strings, true, false, null, and objects only under "video" and
/// "videoDestination"; unknown members of any JSON kind) and that decodes. Nothing
/// otherwise: then only the full decoder can tell, and it gives the same line for every
/// text this one accepts. With `pool`, texts read before are shared instead of decoded again.
class TextPool;
std::optional<ActivityLine> decode(QByteArrayView text, TextPool *pool = nullptr);

/// The texts read last from strings without escapes, by their bytes: the lines of a journal
/// repeat a few actors, actions and details, and a text already read is shared instead of
/// decoded and allocated again. Holds the last `size` different texts. Not thread-safe.
class TextPool {
public:
    /// The text of `raw` (a string's bytes without escapes); nothing when they are not valid
    /// UTF-8.
    std::optional<QString> text(QByteArrayView raw);

private:
    static constexpr std::size_t size = 16;
    struct Entry {
        QByteArray raw;
        QString text;
    };
    std::array<Entry, size> m_entries;
    std::size_t m_next = 0;
    std::size_t m_filled = 0;
};

} // namespace kivora::ActivityLineFastDecode
