#include "KivoraCore/Activity/ActivityLineCache.h"

namespace kivora {

ActivityLineCache::ActivityLineCache(qsizetype capacity) : m_lines(capacity) {}

std::optional<ActivityLine> ActivityLineCache::decode(QByteArrayView text)
{
    std::lock_guard lock(m_mutex);
    // The key only borrows the bytes while it is looked up.
    if (const std::optional<ActivityLine> *known = m_lines.object(QByteArray::fromRawData(text.data(), text.size())))
        return *known;
    std::optional<ActivityLine> line = ActivityLine::decode(text, m_texts);
    m_lines.insert(text.toByteArray(), new std::optional<ActivityLine>(line));
    return line;
}

} // namespace kivora
