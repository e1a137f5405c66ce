#include "KivoraPlatform/Cloud/CloudSession.h"

#include <QUuid>

namespace kivora {

CloudSession::CloudSession(const QString &folder, const QString &account) : m_worker(folder), m_account(account) {}

CloudCaller CloudSession::caller() const
{
    std::lock_guard lock(m_mutex);
    return {m_account, processOrigin()};
}

void CloudSession::setAccount(const QString &account)
{
    std::lock_guard lock(m_mutex);
    m_account = account;
}

QString CloudSession::processOrigin()
{
    static const QString origin = QUuid::createUuid().toString(QUuid::Id128);
    return origin;
}

void CloudSession::raise(const std::optional<CloudFault> &fault)
{
    if (!fault)
        return;
    if (const auto error = fault->error())
        throw *error;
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
