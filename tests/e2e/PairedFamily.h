#pragma once

#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kivora::test {

class DesktopSession;

/// A family the program on a test desktop was paired with before it starts: on a cloud folder
/// of their own, the parents (a family peer in its own process) made their household and
/// entered this computer, whose account accepted the two zone invitations; the program's
/// settings name the cloud, the computer's account and its installation. The parents' peer
/// stays up for the test to answer and read as the parents' device does. Failures are
/// reported with QtTest's macros.
class PairedFamily {
public:
    void pair(const DesktopSession &desktop);

    CloudHelperProcess &parents() { return *m_parents; }
    QString cloudFolder() const { return m_cloud.path(); }
    QString computerAccount() const { return m_computerAccount; }
    /// The household's id, as the peer's commands take it.
    QString family() const { return m_familyID; }
    /// The computer's installation, as the peer's commands take it.
    QString device() const { return m_device; }

private:
    QTemporaryDir m_cloud;
    QTemporaryDir m_parentHome;
    QTemporaryDir m_computerHome;
    std::unique_ptr<CloudHelperProcess> m_parents;
    QString m_computerAccount;
    QString m_familyID;
    QString m_device;
};

} // namespace kivora::test
