#include "KivoraPlatform/Cloud/CloudSession.h"

#include <QUuid>

namespace kivora {

namespace {
/// The connection put back last, if any; under the connections' mutex.
std::unique_ptr<CloudStore> takeIdle(std::vector<std::unique_ptr<CloudStore>> &idle)
{
    if (idle.empty())
        return nullptr;
    std::unique_ptr<CloudStore> store = std::move(idle.back());
    idle.pop_back();
    return store;
}
} // namespace

CloudSession::CloudSession(const QString &folder, const QString &account)
    : m_worker(folder), m_origin(QUuid::createUuid().toString(QUuid::Id128)), m_account(account)
{
}

CloudCaller CloudSession::caller() const
{
    std::lock_guard lock(m_mutex);
    return {m_account, m_origin};
}

void CloudSession::setAccount(const QString &account)
{
    std::lock_guard lock(m_mutex);
    m_account = account;
}

std::unique_ptr<CloudStore> CloudSession::takeReader()
{
    {
        // The connection that wrote last holds the pages it wrote: reading through it, when
        // it is idle, reads them from memory.
        std::lock_guard lock(m_connections->mutex);
        if (std::unique_ptr<CloudStore> writer = takeIdle(m_connections->writers))
            return writer;
        if (std::unique_ptr<CloudStore> reader = takeIdle(m_connections->readers))
            return reader;
    }
    // Only the store this process opened through a worker, never one put in its place.
    const std::optional<qint64> known = m_worker.storeID();
    if (!known)
        return nullptr;
    try {
        auto reader = std::make_unique<CloudStore>(m_worker.folder(), CloudSqlite::Opening::ReadOnly);
        if (reader->storeID() != *known)
            return nullptr;
        return reader;
    } catch (const CloudError &) {
        return nullptr; // the worker finds out what is wrong and says so
    }
}

void CloudSession::returnReader(std::unique_ptr<CloudStore> reader)
{
    std::lock_guard lock(m_connections->mutex);
    (reader->isReadOnly() ? m_connections->readers : m_connections->writers).push_back(std::move(reader));
}

std::unique_ptr<CloudStore> CloudSession::takeWriter()
{
    {
        std::lock_guard lock(m_connections->mutex);
        if (std::unique_ptr<CloudStore> writer = takeIdle(m_connections->writers))
            return writer;
        if (m_connections->openingWriter)
            return nullptr;
        m_connections->openingWriter = true;
    }
    // Opening makes sure of the tables, a write that may wait: the worker opens it.
    auto open = [connections = m_connections, worker = &m_worker] {
        std::unique_ptr<CloudStore> writer;
        // Only the store this process opened through the worker, never one put in its place.
        if (const std::optional<qint64> known = worker->storeID()) {
            try {
                writer = std::make_unique<CloudStore>(worker->folder(), CloudSqlite::Opening::ExistingOnly);
                if (writer->storeID() == *known)
                    writer->neverWait();
                else
                    writer.reset();
            } catch (const CloudError &) {
                writer.reset(); // the worker finds out what is wrong and says so
            }
        }
        std::lock_guard lock(connections->mutex);
        connections->openingWriter = false;
        if (writer)
            connections->writers.push_back(std::move(writer));
    };
    m_worker.runAside(std::move(open)); // the next modification finds it
    return nullptr;
}

void CloudSession::returnWriter(std::unique_ptr<CloudStore> writer)
{
    std::lock_guard lock(m_connections->mutex);
    m_connections->writers.push_back(std::move(writer));
}

void CloudSession::raise(const std::optional<CloudFault> &fault)
{
    if (!fault)
        return;
    if (const auto error = fault->error())
        throw *error;
}

void CloudSession::applyAnswerFaults(const CloudFault &fault, CloudModifyResult &result)
{
    if (fault.dropResults)
        dropResults(result.saveResults);
    if (!fault.omitServerRecord)
        return;
    for (CloudRecordResults *results : {&result.saveResults, &result.deleteResults}) {
        for (CloudRecordResult &item : results->results) {
            if (item.error && item.error->code() == CloudErrorCode::ServerRecordChanged) {
                CloudError bare(CloudErrorCode::ServerRecordChanged, item.error->message());
                bare.setRetryAfterSeconds(item.error->retryAfterSeconds());
                item.error = bare;
            }
        }
    }
}

void CloudSession::applyAnswerFaults(const CloudFault &fault, CloudRecordResults &results)
{
    if (fault.dropResults)
        dropResults(results);
}

void CloudSession::applyAnswerFaults(const CloudFault &fault, CloudZoneChanges &changes)
{
    if (fault.dropResults)
        dropResults(changes.modifications);
}

void CloudSession::dropResults(CloudRecordResults &results)
{
    // The first result goes, then every second one, as if the service never confirmed them.
    QList<CloudRecordResult> kept;
    for (qsizetype i = 0; i < results.results.size(); ++i) {
        if (i % 2 == 1)
            kept.append(results.results[i]);
    }
    results.results = kept;
}

} // namespace kivora
