#include "KivoraPlatform/Cloud/CloudWorker.h"

namespace kivora {

CloudWorker::CloudWorker(const QString &folder) : m_folder(folder), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(1);
    m_pool->setExpiryTimeout(-1);
}

CloudWorker::~CloudWorker()
{
    m_pool->waitForDone();
    m_pool.reset();
}

CloudStore &CloudWorker::store()
{
    if (!m_store)
        m_store = std::make_unique<CloudStore>(m_folder);
    return *m_store;
}

} // namespace kivora
