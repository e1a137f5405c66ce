/*
 * Hands out increasing numbers from a counter held in memory, in the order next(), store(),
 * commit, committed(), forget().
 */
#include "KivoraPlatform/Cloud/CloudSequence.h"

#include "KivoraPlatform/Cloud/CloudSqlite.h"

namespace kivora {

qint64 CloudSequence::next()
{
    if (!m_value) {
        const std::optional<unsigned> version = m_database.readSnapshotVersion();
        // An equal version means no other commit came between, so the query can be skipped.
        if (m_committed && version && *version == m_committed->version) {
            m_value = m_committed->value;
        } else {
            auto select = m_database.prepare("SELECT value FROM counters WHERE name = 'sequence'");
            m_value = select.next() ? select.integer(0) : 0;
        }
    }
    m_stored = false;
    // Incremented before returning: a stored 41 yields 42.
    return ++*m_value;
}

void CloudSequence::store()
{
    if (m_stored || !m_value)
        return;
    m_database.prepare("UPDATE counters SET value = ? WHERE name = 'sequence'").bind(*m_value).run();
    m_stored = true;
}

// Must run before forget(), which drops the value remembered here.
void CloudSequence::committed()
{
    const std::optional<unsigned> version = m_database.versionAfterLastCommit();
    if (m_value && version)
        m_committed = Committed{*m_value, *version};
    else
        m_committed.reset();
}

} // namespace kivora
