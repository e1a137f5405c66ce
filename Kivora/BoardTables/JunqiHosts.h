#pragma once

#include <QObject>
#include <QSet>
#include <QUuid>

namespace kivora {

/// The owner of every child's board-table host. This build plays no board tables with
/// others yet, so no host is ever started: processing family inputs finds none, and
/// stopping only forgets what is there. GUI thread.
class JunqiHosts : public QObject {
    Q_OBJECT

public:
    static JunqiHosts &shared();

    explicit JunqiHosts(QObject *parent = nullptr);

    /// Children with a running host.
    const QSet<QUuid> &hosts() const { return m_hosts; }

    /// Starts, per child's host, the processing of moves and invitations from the family;
    /// returns at once.
    void processFamilyInputs();
    /// Stops the host of one child (its selection moved away).
    void stop(const QUuid &profileID);
    /// Stops every host and forgets them all.
    void stopAll();

private:
    QSet<QUuid> m_hosts;
};

} // namespace kivora
