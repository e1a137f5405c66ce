#pragma once

// household_peer, one side of a household in a process of its own, as the tests run it.
// Each target that compiles this defines KIVORA_HOUSEHOLD_PEER, the program's path.

#include <QMultiMap>
#include <QString>
#include <QStringList>

class QProcess;

namespace kivora::test {

class HouseholdPeerProcess {
public:
    /// The "key=value" lines a command printed, by key.
    using Answer = QMultiMap<QString, QString>;

    struct Result {
        bool ok = false;
        Answer answer;
        /// What the command wrote to stderr, or why it did not end.
        QString failure;
    };

    /// The side `role` ("parents" or "computer") under `account` on the cloud folder
    /// `cloud`, with `home` as its HOME and XDG folders. No session bus: the side keeps its
    /// keys in the file keychain of its home.
    HouseholdPeerProcess(QString cloud, QString account, QString role, QString home);

    /// Runs one command to its end.
    Result run(const QStringList &command) const;
    /// Runs one command to its end; a command that fails ends the test process.
    Answer require(const QStringList &command) const;
    /// Starts one command in `process` and returns at once, for a command that keeps reporting.
    void start(QProcess &process, const QStringList &command) const { start(process, command, QString()); }
    /// Runs one command until it reports `step` (KIVORA_PEER_STOP_AFTER), then kills it.
    void killAfter(const QStringList &command, const QString &step) const;

    static Answer parse(const QString &text);

private:
    void start(QProcess &process, const QStringList &command, const QString &stopAfter) const;

    QString m_cloud;
    QString m_account;
    QString m_role;
    QString m_home;
};

} // namespace kivora::test
