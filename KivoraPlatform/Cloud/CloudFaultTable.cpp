#include "KivoraPlatform/Cloud/CloudFaultTable.h"

#include "KivoraPlatform/Cloud/CloudSqlite.h"

namespace kivora::CloudFaultTable {

void add(CloudSqlite &database, const CloudFault &fault)
{
    CloudSqlite::Transaction transaction(database, CloudSqlite::Transaction::Kind::Write);
    database
        .prepare("INSERT INTO faults(account, operation, remaining, code, retry_after, drop_results, delay_ms) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind(fault.account, int(fault.operation), fault.count, fault.code ? int(*fault.code) : 0,
              fault.retryAfterSeconds, fault.dropResults ? 1 : 0, fault.delayMilliseconds)
        .run();
    transaction.commit();
}

std::optional<CloudFault> take(CloudSqlite &database, CloudOperation operation, const QString &account)
{
    {
        // The common case, no fault at all, costs one read and no write lock.
        auto any = database.prepare("SELECT EXISTS(SELECT 1 FROM faults)");
        if (any.next() && any.integer(0) == 0)
            return std::nullopt;
    }
    CloudSqlite::Transaction transaction(database, CloudSqlite::Transaction::Kind::Write);
    std::optional<CloudFault> fault;
    qint64 id = 0;
    {
        auto select = database.prepare(
            "SELECT id, account, code, retry_after, drop_results, delay_ms FROM faults "
            "WHERE operation = ? AND (account IS NULL OR account = ?) AND remaining > 0 ORDER BY id LIMIT 1");
        select.bind(int(operation), account);
        if (!select.next())
            return std::nullopt;
        id = select.integer(0);
        fault = CloudFault{};
        fault->operation = operation;
        if (!select.isNull(1))
            fault->account = select.text(1);
        if (select.integer(2) != 0)
            fault->code = CloudErrorCode(select.integer(2));
        if (!select.isNull(3))
            fault->retryAfterSeconds = select.real(3);
        fault->dropResults = select.integer(4) != 0;
        fault->delayMilliseconds = int(select.integer(5));
    }
    database.prepare("UPDATE faults SET remaining = remaining - 1 WHERE id = ?").bind(id).run();
    database.prepare("DELETE FROM faults WHERE remaining <= 0").run();
    transaction.commit();
    return fault;
}

void clear(CloudSqlite &database)
{
    database.execute("DELETE FROM faults");
}

} // namespace kivora::CloudFaultTable
