#include "KivoraPlatform/Cloud/CloudStoreSchema.h"

#include "KivoraPlatform/Cloud/CloudSqlite.h"

namespace kivora::CloudStoreSchema {

// counters:          "sequence" orders every change; "tokenEpoch" outdates all change tokens.
// accounts:          every account that used the cloud, with its status and identity token.
// zones:             every record zone, by owner account and name.
// records:           the live records; "seq" is the change that wrote them last.
// tombstones:        deleted records, so that change feeds can report them with their type.
// shares:            zone-wide shares, with the random token of their stable URL.
// participants:      everyone a share lists besides its owner.
// subscriptions:     database subscriptions of each account and database.
// database_changes:  per account and database, the last change of each zone it sees.
// pushes:            silent pushes waiting for the processes of an account.
// faults:            failures that tests asked for.
const char *const statements = R"SQL(
CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO counters(name, value) VALUES ('sequence', 0), ('tokenEpoch', 1);
CREATE TABLE IF NOT EXISTS accounts(
  name TEXT PRIMARY KEY, email TEXT UNIQUE, status INTEGER NOT NULL, identity BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS zones(
  id INTEGER PRIMARY KEY, owner TEXT NOT NULL, name TEXT NOT NULL, UNIQUE(owner, name));
CREATE TABLE IF NOT EXISTS records(
  zone INTEGER NOT NULL REFERENCES zones(id) ON DELETE CASCADE, name TEXT NOT NULL,
  type TEXT NOT NULL, fields BLOB NOT NULL, tag TEXT NOT NULL, created REAL NOT NULL,
  modified REAL NOT NULL, creator TEXT NOT NULL, modifier TEXT NOT NULL, seq INTEGER NOT NULL,
  PRIMARY KEY(zone, name));
CREATE INDEX IF NOT EXISTS records_by_change ON records(zone, seq);
CREATE TABLE IF NOT EXISTS tombstones(
  zone INTEGER NOT NULL REFERENCES zones(id) ON DELETE CASCADE, name TEXT NOT NULL,
  type TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY(zone, name));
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
  seq INTEGER NOT NULL, deleted INTEGER NOT NULL, PRIMARY KEY(account, scope, owner, zone));
CREATE TABLE IF NOT EXISTS pushes(
  id INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL, scope INTEGER NOT NULL,
  subscription TEXT NOT NULL, origin TEXT NOT NULL, created REAL NOT NULL);
CREATE TABLE IF NOT EXISTS faults(
  id INTEGER PRIMARY KEY, account TEXT, operation INTEGER NOT NULL, remaining INTEGER NOT NULL,
  code INTEGER NOT NULL, retry_after REAL, drop_results INTEGER NOT NULL, delay_ms INTEGER NOT NULL);
)SQL";

void ensure(CloudSqlite &database)
{
    CloudSqlite::Transaction transaction(database, CloudSqlite::Transaction::Kind::Write);
    database.execute(statements);
    transaction.commit();
}

} // namespace kivora::CloudStoreSchema
