#include "KivoraPlatform/Cloud/CloudSession.h"

#include <QUuid>

namespace kivora {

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
        std::lock_guard lock(m_readersMutex);
        if (!m_idleReaders.empty()) {
            std::unique_ptr<CloudStore> reader = std::move(m_idleReaders.back());
            m_idleReaders.pop_back();
            return reader;
        }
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
    std::lock_guard lock(m_readersMutex);
    m_idleReaders.push_back(std::move(reader));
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
