#include "KivoraPlatform/Cloud/CloudStoreSchema.h"

#include "KivoraPlatform/Cloud/CloudSqlite.h"

namespace kivora::CloudStoreSchema {

// counters:          "sequence" orders every change; "tokenEpoch" outdates all change tokens;
//                    "storeID" tells this store from another one put in its place.
// accounts:          every account that used the cloud, with its status and identity token.
// zones:             every record zone, by owner account and name, with the change number
//                    that made it (its change tokens name it).
// records:           the live records; "seq" is the change that wrote them last.
// tombstones:        deleted records, so that change feeds can report them with their type.
// shares:            zone-wide shares, with the random token of their stable URL.
// participants:      everyone a share lists besides its owner.
// subscriptions:     database subscriptions of each account and database.
// database_changes:  per account and database, the last change of each zone it sees.
// pushes:            silent pushes waiting for the processes of an account.
// Tables keyed by their primary key alone are WITHOUT ROWID: a change then writes one
// B-tree page instead of the table's and its key index's (stores made before keep the
// older form, which the same statements serve).
// faults:            failures that tests asked for: of whole operations, of one record
//                    ("record"), or of every use of one zone ("zone", "zone_owner").
const char *const statements = R"SQL(
CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO counters(name, value) VALUES ('sequence', 0), ('tokenEpoch', 1), ('storeID', random());
CREATE TABLE IF NOT EXISTS accounts(
  name TEXT PRIMARY KEY, email TEXT UNIQUE, status INTEGER NOT NULL, identity BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS zones(
  id INTEGER PRIMARY KEY, owner TEXT NOT NULL, name TEXT NOT NULL, incarnation INTEGER NOT NULL DEFAULT 0,
  UNIQUE(owner, name));
CREATE TABLE IF NOT EXISTS records(
  zone INTEGER NOT NULL REFERENCES zones(id) ON DELETE CASCADE, name TEXT NOT NULL,
  type TEXT NOT NULL, fields BLOB NOT NULL, tag TEXT NOT NULL, created REAL NOT NULL,
  modified REAL NOT NULL, creator TEXT NOT NULL, modifier TEXT NOT NULL, seq INTEGER NOT NULL,
  PRIMARY KEY(zone, name)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS records_by_change ON records(zone, seq);
CREATE TABLE IF NOT EXISTS tombstones(
  zone INTEGER NOT NULL REFERENCES zones(id) ON DELETE CASCADE, name TEXT NOT NULL,
  type TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY(zone, name)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS tombstones_by_change ON tombstones(zone, seq);
CREATE TABLE IF NOT EXISTS shares(
  zone INTEGER PRIMARY KEY REFERENCES zones(id) ON DELETE CASCADE, token TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS participants(
  zone INTEGER NOT NULL REFERENCES shares(zone) ON DELETE CASCADE, account TEXT NOT NULL,
  permission INTEGER NOT NULL, acceptance INTEGER NOT NULL, PRIMARY KEY(zone, account));
CREATE TABLE IF NOT EXISTS subscriptions(
  account TEXT NOT NULL, scope INTEGER NOT NULL, id TEXT NOT NULL, type TEXT NOT NULL,
  PRIMARY KEY(account, scope, id));
CREATE TABLE IF NOT EXISTS database_changes(
  account TEXT NOT NULL, scope INTEGER NOT NULL, owner TEXT NOT NULL, zone TEXT NOT NULL,
  seq INTEGER NOT NULL, deleted INTEGER NOT NULL, PRIMARY KEY(account, scope, owner, zone)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS pushes(
  id INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL, scope INTEGER NOT NULL,
  subscription TEXT NOT NULL, origin TEXT NOT NULL, created REAL NOT NULL);
CREATE TABLE IF NOT EXISTS faults(
  id INTEGER PRIMARY KEY, account TEXT, operation INTEGER NOT NULL, remaining INTEGER NOT NULL,
  code INTEGER NOT NULL, retry_after REAL, drop_results INTEGER NOT NULL, delay_ms INTEGER NOT NULL,
  record TEXT, zone TEXT, zone_owner TEXT, omit_server_record INTEGER NOT NULL DEFAULT 0);
)SQL";

// Columns added after the first stores were made: added to an older store when it opens.
struct CloudStoreAddedColumn {
    const char *table;
    const char *column;
    const char *addition;
    /// What fills the column in for the rows already there; may be null.
    const char *fill;
};
const CloudStoreAddedColumn addedColumns[] = {
    // Older zones get an incarnation of their own (negative, so it never meets a change
    // number); their older change tokens expire once.
    {"zones", "incarnation", "ALTER TABLE zones ADD COLUMN incarnation INTEGER NOT NULL DEFAULT 0",
     "UPDATE zones SET incarnation = -id"},
    {"faults", "record", "ALTER TABLE faults ADD COLUMN record TEXT", nullptr},
    {"faults", "zone", "ALTER TABLE faults ADD COLUMN zone TEXT", nullptr},
    {"faults", "zone_owner", "ALTER TABLE faults ADD COLUMN zone_owner TEXT", nullptr},
    {"faults", "omit_server_record",
     "ALTER TABLE faults ADD COLUMN omit_server_record INTEGER NOT NULL DEFAULT 0", nullptr},
};

bool hasColumn(CloudSqlite &database, const char *table, const char *column)
{
    auto select = database.prepare("SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    select.bind(table, column);
    return select.next();
}

void ensure(CloudSqlite &database)
{
    CloudSqlite::Transaction transaction(database, CloudSqlite::Transaction::Kind::Write);
    database.execute(statements);
    for (const CloudStoreAddedColumn &added : addedColumns) {
        if (hasColumn(database, added.table, added.column))
            continue;
        database.execute(added.addition);
        if (added.fill)
            database.execute(added.fill);
    }
    transaction.commit();
}

} // namespace kivora::CloudStoreSchema
