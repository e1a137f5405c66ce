/*
 * Registers one host per child profile and remembers assignments in a map of their own, so an
 * assignment that arrives before its host is handed over when host() makes one. A host belongs to
 * one database object and is replaced when another is given. Hosts being retired are stopped first
 * and deleted later by the event loop.
 */
#include "KivoraCore/BoardTables/JunqiHosts.h"

#include "KivoraCore/BoardTables/JunqiHost.h"

#include <algorithm>

namespace kivora {

JunqiHosts &JunqiHosts::shared()
{
    // Allocated once and not deleted, so no destructor runs during static teardown at exit.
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
    // Compares the pointers: a second store object opened on the same database still leads to a
    // new host.
    if (registered && registered->store() == store)
        return *registered;
    if (registered) {
        registered->stop();
        registered->deleteLater();
    }
    auto *created = new JunqiHost(store, profile, this);
    // The cloud is set before the assignment, because setAssignment() can start the worker, whose
    // first pass runs immediately and would find no cloud.
    created->setFamilyCloud(m_familyCloud);
    if (m_assignments.contains(profile))
        created->setAssignment(m_assignments.value(profile));
    m_hosts.insert(profile, created);
    emit hostsChanged();
    return *created;
}

void JunqiHosts::apply(const QList<MacAssignment> &assignments, const QList<QUuid> &unreadable)
{
    const auto stillAssigned = [&assignments, &unreadable](const std::optional<JunqiBinding> &binding) {
        // A child whose record could not be read counts as still assigned, so its family tables
        // are not closed over a decoding failure.
        if (binding && unreadable.contains(binding->child))
            return true;
        return std::any_of(assignments.begin(), assignments.end(), [&binding](const MacAssignment &assignment) {
            return JunqiBinding::of(assignment.family, assignment.child) == binding;
        });
    };
    for (JunqiHost *host : std::as_const(m_hosts)) {
        const std::optional<JunqiBinding> binding = host->familyBinding();
        if (binding && !stillAssigned(binding))
            host->setAssignment(std::nullopt);
    }
    // The remembered assignments are pruned by the same test; otherwise a host made later would
    // receive one that has ended.
    m_assignments.removeIf([&](const QHash<QUuid, MacAssignment>::iterator entry) {
        return !stillAssigned(JunqiBinding::of(entry.value().family, entry.value().child));
    });
}

void JunqiHosts::setAssignment(const QUuid &profile, const MacAssignment &assignment)
{
    m_assignments.insert(profile, assignment);
    if (JunqiHost *host = m_hosts.value(profile))
        host->setAssignment(assignment);
}

void JunqiHosts::setFamilyCloud(std::function<FamilyPairing *()> cloud)
{
    m_familyCloud = std::move(cloud);
    for (JunqiHost *host : std::as_const(m_hosts))
        host->setFamilyCloud(m_familyCloud);
}

void JunqiHosts::processFamilyInputs()
{
    for (JunqiHost *host : std::as_const(m_hosts))
        host->familyPass();
}

void JunqiHosts::stop(const QUuid &profileID)
{
    // Calls stopTables() rather than the host's stop(): the assignment and the worker remain, so
    // family tables are still played.
    if (JunqiHost *host = m_hosts.value(profileID))
        host->stopTables();
}

void JunqiHosts::stopAll()
{
    for (JunqiHost *host : std::as_const(m_hosts)) {
        host->stop();
        host->deleteLater();
    }
    m_hosts.clear();
    // Forgotten too, so a host made afterwards starts unassigned until setAssignment() is called
    // again.
    m_assignments.clear();
    emit hostsChanged();
}

} // namespace kivora
