#pragma once

#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraCore/Activity/ActivityLineFastDecode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCache>

#include <mutex>
#include <optional>

namespace kivora {

/// The lines of the activity journal decoded last, by their exact bytes: the parent's log
/// shows the same newest lines again whenever it is opened, filtered or refreshed, and
/// decoding them costs most of a page. A line's decoding depends on its bytes alone, so a
/// line edited in the file is simply a line not seen before. Holds at most `capacity`
/// lines, dropping those used least recently. Thread-safe.
class ActivityLineCache {
public:
    explicit ActivityLineCache(qsizetype capacity = 1024);

    /// What ActivityLine::decode(text) gives, from the cache when these bytes were decoded
    /// before.
    std::optional<ActivityLine> decode(QByteArrayView text);

private:
    std::mutex m_mutex;
    /// Keyed by the line's bytes; nothing for a line that does not decode.
    QCache<QByteArray, std::optional<ActivityLine>> m_lines;
    /// The texts of the lines decoded last, shared by the next ones that repeat them.
    ActivityLineFastDecode::TextPool m_texts;
};

} // namespace kivora
