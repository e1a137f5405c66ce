/*
 * Brings a database up to date by comparing the registered list with the names stored in the
 * bookkeeping table. Registration only fills the list in memory; the work happens in migrate,
 * which goes through the queue for each step. Reading the recorded names is shared by the status
 * queries and by the check inside each write transaction.
 */
#include "KivoraCore/Database/DatabaseMigrator.h"

#include "KivoraCore/Database/DatabaseError.h"
#include "KivoraCore/Database/DatabaseQueue.h"

#include <sqlite3.h>

#include <algorithm>

namespace kivora {

void DatabaseMigrator::registerMigration(const QString &name, Migration migration)
{
    const bool known = std::any_of(m_migrations.begin(), m_migrations.end(),
                                   [&name](const auto &registered) { return registered.first == name; });
    if (known)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("the migration \"%1\" is registered twice").arg(name));
    m_migrations.emplace_back(name, std::move(migration));
}

void DatabaseMigrator::registerMigration(const QString &name, const QString &sql)
{
    // The text is captured by value because the block runs later, in migrate, when the caller's
    // string may be gone.
    registerMigration(name, [sql](Database &database) { database.executeScript(sql); });
}

void DatabaseMigrator::migrate(DatabaseQueue &queue) const
{
    queue.write([](Database &database) {
        database.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS kivora_migrations (name TEXT NOT NULL PRIMARY KEY)"));
    });
    // This snapshot only spares applied migrations a write transaction; the check inside the block
    // decides.
    const QStringList applied = appliedMigrations(queue);
    for (const auto &[name, migration] : m_migrations) {
        if (applied.contains(name))
            continue;
        // Capturing by reference works because write returns only after the block has run.
        queue.write([&name = name, &migration = migration](Database &database) {
            // Checked again inside the transaction: another process may have applied it meanwhile.
            if (recordedMigrations(database).contains(name))
                return;
            migration(database);
            database.execute(QStringLiteral("INSERT INTO kivora_migrations (name) VALUES (?)"), {name});
        });
    }
}

QStringList DatabaseMigrator::appliedMigrations(DatabaseQueue &queue) const
{
    return queue.read([](Database &database) { return recordedMigrations(database); });
}

bool DatabaseMigrator::hasCompletedMigrations(DatabaseQueue &queue) const
{
    const QStringList applied = appliedMigrations(queue);
    // True for an empty list; recorded names that are not registered here are ignored.
    return std::all_of(m_migrations.begin(), m_migrations.end(),
                       [&applied](const auto &migration) { return applied.contains(migration.first); });
}

QStringList DatabaseMigrator::recordedMigrations(Database &database)
{
    // A database never migrated has no such table, and selecting from it would throw, so its
    // absence is read as an empty list.
    const bool recorded = database.fetchScalar<bool>(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {bookkeepingTable()});
    QStringList names;
    if (!recorded)
        return names;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT name FROM kivora_migrations ORDER BY rowid")))
        names.append(row.text(0));
    return names;
}

} // namespace kivora
