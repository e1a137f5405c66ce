#include "KivoraCore/BoardTables/JunqiHosts.h"

#include "KivoraCore/BoardTables/JunqiHost.h"

#include <algorithm>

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

JunqiHost &JunqiHosts::host(const QUuid &profile, const std::shared_ptr<TrainingStore> &store)
{
    JunqiHost *registered = m_hosts.value(profile);
    if (registered && registered->store() == store)
        return *registered;
    if (registered)
        registered->deleteLater();
    auto *created = new JunqiHost(store, profile, this);
    m_hosts.insert(profile, created);
    emit hostsChanged();
    return *created;
}

void JunqiHosts::apply(const QList<MacAssignment> &assignments)
{
    for (JunqiHost *host : std::as_const(m_hosts)) {
        const std::optional<JunqiBinding> binding = host->familyBinding();
        if (!binding)
            continue;
        const bool stillAssigned = std::any_of(assignments.begin(), assignments.end(), [&](const MacAssignment &a) {
            return JunqiBinding::of(a.family, a.child) == binding;
        });
        if (!stillAssigned)
            host->setAssignment(std::nullopt);
    }
}

void JunqiHosts::processFamilyInputs()
{
    // The family pass of the tables comes with the family table game.
}

void JunqiHosts::stop(const QUuid &profileID)
{
    Q_UNUSED(profileID)
    // No table of this build is hosted on the network.
}

void JunqiHosts::stopAll()
{
    for (JunqiHost *host : std::as_const(m_hosts))
        host->deleteLater();
    m_hosts.clear();
    emit hostsChanged();
}

} // namespace kivora
