#pragma once

// The reference speaker of the migration protocol (migration_peer.py: Python's plistlib and
// the cryptography package) run as a process of the test, on 127.0.0.1 only.

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace kivora::test {

class MigrationPeerProcess {
public:
    explicit MigrationPeerProcess(const QStringList &arguments)
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments(QStringList{QStringLiteral(KIVORA_MIGRATION_PEER)} + arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    ~MigrationPeerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }
    MigrationPeerProcess(const MigrationPeerProcess &) = delete;
    MigrationPeerProcess &operator=(const MigrationPeerProcess &) = delete;

    /// The port a peer in server mode printed first.
    quint16 serverPort()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30'000)) {
        }
        return quint16(m_process.readLine().trimmed().toUInt());
    }

    /// Lets the event loop run (the program's server answers meanwhile) until the peer
    /// has finished; its one JSON line.
    QByteArray finishedOutput()
    {
        QDeadlineTimer deadline(60'000);
        while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(10);
        const QByteArray errors = m_process.readAllStandardError();
        if (!errors.isEmpty())
            qWarning("migration peer: %s", errors.constData());
        return m_process.readAllStandardOutput();
    }

    /// The replies of a client run, one object per connection.
    QJsonArray replies() { return QJsonDocument::fromJson(finishedOutput()).array(); }

private:
    QProcess m_process;
};

} // namespace kivora::test
