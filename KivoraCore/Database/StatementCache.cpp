/*
 * Keeps idle prepared statements by SQL text and finalises the ones it drops or replaces.
 */
#include "KivoraCore/Database/StatementCache.h"

#include <QHashFunctions>

#include <sqlite3.h>

#include <algorithm>

namespace kivora {

void StatementCache::Finalizer::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

std::size_t StatementCache::TextHash::operator()(const QString &sql) const noexcept
{
    constexpr qsizetype hashedCharacters = 32;
    const QStringView text(sql);
    // The length is the seed: a text of 40 characters hashes its last 32 with seed 40, and one
    // shorter than 32 is hashed whole.
    return qHash(text.right(hashedCharacters), std::size_t(text.size()));
}

StatementCache::Prepared StatementCache::take(const QString &sql)
{
    const auto found = m_statements.find(sql);
    if (found == m_statements.end())
        return {};
    // Moved out first, so that erasing the entry does not finalise the statement.
    Prepared statement = std::move(found->second.statement);
    m_statements.erase(found);
    return statement;
}

void StatementCache::put(const QString &sql, Prepared statement)
{
    // Another run of the same text may have put its statement back first; the newer one stays.
    m_statements.insert_or_assign(sql, Entry{std::move(statement), ++m_uses});
    if (m_statements.size() > capacity)
        dropLeastRecentlyUsed();
}

void StatementCache::dropLeastRecentlyUsed()
{
    // The entry just put has the highest lastUse, so the 65th text pushes out an older one.
    const auto oldest = std::min_element(m_statements.begin(), m_statements.end(),
                                         [](const auto &a, const auto &b) { return a.second.lastUse < b.second.lastUse; });
    m_statements.erase(oldest);
}

} // namespace kivora
