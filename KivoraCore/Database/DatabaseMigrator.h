#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace kivora {

class Database;
class DatabaseQueue;

/// Named schema migrations, applied once each in the order they were registered.
///
/// Each missing migration runs in its own write transaction together with the record of
/// its name in the table "kivora_migrations". A migration that throws is rolled back with
/// nothing recorded and its exception is passed on unchanged; the migrations before it stay
/// applied, and the next `migrate` tries it again.
class DatabaseMigrator {
public:
    using Migration = std::function<void(Database &)>;

    static QString bookkeepingTable() { return QStringLiteral("kivora_migrations"); }

    /// Adds a migration after the ones registered so far; a name used twice is a DatabaseError.
    void registerMigration(const QString &name, Migration migration);
    /// Adds a migration that runs `sql` (one or more statements) exactly as written.
    void registerMigration(const QString &name, const QString &sql);

    /// Applies the registered migrations that the database has not recorded yet.
    void migrate(DatabaseQueue &queue) const;
    /// The names recorded in the database, in the order they were applied.
    QStringList appliedMigrations(DatabaseQueue &queue) const;
    /// Whether every registered migration has been applied.
    bool hasCompletedMigrations(DatabaseQueue &queue) const;

private:
    static QStringList recordedMigrations(Database &database);

    std::vector<std::pair<QString, Migration>> m_migrations;
};

} // namespace kivora
