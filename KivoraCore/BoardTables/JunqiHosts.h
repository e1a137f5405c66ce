#pragma once

#include "KivoraCore/Household/MacAssignment.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>

namespace kivora {

class FamilyPairing;
class JunqiHost;
class TrainingStore;

/// The owner of every child's board-table host, by profile id. Network hosting of tables
/// belongs to the signed-in child: it is stopped for a child whose selection moved away
/// and for every host when all are forgotten. GUI thread.
class JunqiHosts : public QObject {
    Q_OBJECT

public:
    static JunqiHosts &shared();

    explicit JunqiHosts(QObject *parent = nullptr);

    const QHash<QUuid, JunqiHost *> &hosts() const { return m_hosts; }

    /// The family cloud every host's family pass talks to, asked for when a pass needs it.
    void setFamilyCloud(std::function<FamilyPairing *()> cloud);

    /// The host of `profile` on `store`: the registered one when it works on that very
    /// database object, otherwise a new one replacing it, which takes the child's assignment.
    JunqiHost &host(const QUuid &profile, const std::shared_ptr<TrainingStore> &store);
    /// Clears the assignment of every host whose family binding none of `assignments`
    /// gives any more (all of them for an empty list), except the hosts of the `unreadable`
    /// children (their assignment records do not decode), which keep theirs. Never sets a new one.
    void apply(const QList<MacAssignment> &assignments, const QList<QUuid> &unreadable = {});
    /// The child `profile` is the household's child of `assignment` on this computer: its
    /// host takes the assignment now, or when it is made.
    void setAssignment(const QUuid &profile, const MacAssignment &assignment);

    /// Starts one family pass per child's host (a parent's input arrived); returns at once.
    void processFamilyInputs();
    /// Stops the network hosting of one child's tables (its selection moved away); the host
    /// and its rooms stay.
    void stop(const QUuid &profileID);
    /// Forgets every host; the stored rooms stay for the next host of each child.
    void stopAll();

signals:
    /// A host was registered or replaced, or all were forgotten.
    void hostsChanged();

private:
    QHash<QUuid, JunqiHost *> m_hosts;
    std::function<FamilyPairing *()> m_familyCloud;
    // Each child's assignment as the household sync last gave it.
    QHash<QUuid, MacAssignment> m_assignments;
};

} // namespace kivora
