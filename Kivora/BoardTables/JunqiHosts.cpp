#include "Kivora/BoardTables/JunqiHosts.h"

namespace kivora {

JunqiHosts &JunqiHosts::shared()
{
    static JunqiHosts *hosts = new JunqiHosts;
    return *hosts;
}

JunqiHosts::JunqiHosts(QObject *parent)
    : QObject(parent)
{
}

void JunqiHosts::processFamilyInputs()
{
    // Nothing arrives from the family without hosts.
}

void JunqiHosts::stop(const QUuid &profileID)
{
    m_hosts.remove(profileID);
}

void JunqiHosts::stopAll()
{
    m_hosts.clear();
}

} // namespace kivora
