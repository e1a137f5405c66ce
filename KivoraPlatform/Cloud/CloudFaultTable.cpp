/*
 * Keeps planted faults as rows of the table "faults" and finds the one that applies to an
 * operation, a record or a zone. The oldest row wins, by id. Faults of operations and records are
 * used up through useOnce(), in the same write transaction as their lookup, while zone faults are
 * only read.
 */
#include "KivoraPlatform/Cloud/CloudFaultTable.h"

#include "KivoraPlatform/Cloud/CloudSqlite.h"

namespace kivora::CloudFaultTable {

// A fault with "remaining" below zero holds until the faults are cleared.

void add(CloudSqlite &database, const CloudFault &fault)
{
    CloudSqlite::Transaction transaction(database, CloudSqlite::Transaction::Kind::Write);
    // Unset optionals other than the code are bound as they are, and the lookups test those
    // columns for NULL. A missing code is stored as 0, which no CloudErrorCode uses.
    database
        .prepare("INSERT INTO faults(account, operation, remaining, code, retry_after, drop_results, delay_ms, "
                 "record, zone, zone_owner, omit_server_record) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(fault.account, int(fault.operation), fault.count, fault.code ? int(*fault.code) : 0,
              fault.retryAfterSeconds, fault.dropResults ? 1 : 0, fault.delayMilliseconds, fault.recordName,
              fault.zoneName, fault.zoneOwner, fault.omitServerRecord ? 1 : 0)
        .run();
    transaction.commit();
}

bool anyPlanted(CloudSqlite &database)
{
    auto any = database.prepare("SELECT EXISTS(SELECT 1 FROM faults)");
    return any.next() && any.integer(0) != 0;
}

// Relies on the column order shared by the three selects: id, account, code, retry_after,
// drop_results, delay_ms, omit_server_record. A change to one select must be made in all of them
// and here. The count isn't read, so it keeps its default, and the record or zone is filled in by
// the caller.
CloudFault faultFromRow(CloudSqliteStatement &select, CloudOperation operation)
{
    CloudFault fault;
    fault.operation = operation;
    if (!select.isNull(1))
        fault.account = select.text(1);
    if (select.integer(2) != 0)
        fault.code = CloudErrorCode(select.integer(2));
    if (!select.isNull(3))
        fault.retryAfterSeconds = select.real(3);
    fault.dropResults = select.integer(4) != 0;
    fault.delayMilliseconds = int(select.integer(5));
    fault.omitServerRecord = select.integer(6) != 0;
    return fault;
}

void useOnce(CloudSqlite &database, qint64 id)
{
    // A fault planted with count 2 goes to 1, then to 0, and is deleted by the next statement. One
    // with -1 matches neither statement and stays.
    database.prepare("UPDATE faults SET remaining = remaining - 1 WHERE id = ? AND remaining > 0").bind(id).run();
    database.prepare("DELETE FROM faults WHERE remaining = 0").run();
}

std::optional<CloudFault> take(CloudSqlite &database, CloudOperation operation, const QString &account)
{
    // The write transaction covers both the lookup and the countdown, so two processes on the
    // folder can't take the same last use.
    CloudSqlite::Transaction transaction(database, CloudSqlite::Transaction::Kind::Write);
    std::optional<CloudFault> fault;
    qint64 id = 0;
    {
        // Rows for a record or a zone are excluded, or they would hit the whole operation. The
        // block ends the select before its row is updated or deleted.
        auto select = database.prepare(
            "SELECT id, account, code, retry_after, drop_results, delay_ms, omit_server_record FROM faults "
            "WHERE operation = ? AND (account IS NULL OR account = ?) AND record IS NULL AND zone IS NULL "
            "ORDER BY id LIMIT 1");
        select.bind(int(operation), account);
        if (!select.next())
            return std::nullopt;
        id = select.integer(0);
        fault = faultFromRow(select, operation);
    }
    useOnce(database, id);
    transaction.commit();
    return fault;
}

std::optional<CloudFault> takeForRecord(CloudSqlite &database, CloudOperation operation, const QString &account,
                                        const QString &recordName)
{
    CloudSqlite::Transaction transaction(database, CloudSqlite::Transaction::Kind::Write);
    std::optional<CloudFault> fault;
    qint64 id = 0;
    {
        // The record is matched by name alone, so the fault applies to that name in whichever zone
        // it occurs.
        auto select = database.prepare(
            "SELECT id, account, code, retry_after, drop_results, delay_ms, omit_server_record FROM faults "
            "WHERE operation = ? AND (account IS NULL OR account = ?) AND record = ? ORDER BY id LIMIT 1");
        select.bind(int(operation), account, recordName);
        if (!select.next())
            return std::nullopt;
        id = select.integer(0);
        fault = faultFromRow(select, operation);
        fault->recordName = recordName;
    }
    useOnce(database, id);
    transaction.commit();
    return fault;
}

std::optional<CloudFault> zoneFault(CloudSqlite &database, const QString &account, const QString &zoneOwner,
                                    const QString &zoneName)
{
    // The operation comes last so that the seven columns before it keep the places faultFromRow()
    // expects. It isn't part of the condition, because a zone fault applies to every kind of
    // operation.
    auto select = database.prepare(
        "SELECT id, account, code, retry_after, drop_results, delay_ms, omit_server_record, operation FROM faults "
        "WHERE (account IS NULL OR account = ?) AND zone = ? AND zone_owner = ? ORDER BY id LIMIT 1");
    select.bind(account, zoneName, zoneOwner);
    if (!select.next())
        return std::nullopt;
    CloudFault fault = faultFromRow(select, CloudOperation(select.integer(7)));
    fault.zoneName = zoneName;
    fault.zoneOwner = zoneOwner;
    return fault;
}

void clear(CloudSqlite &database)
{
    database.execute("DELETE FROM faults");
}

} // namespace kivora::CloudFaultTable
