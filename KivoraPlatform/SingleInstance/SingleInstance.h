#pragma once

#include "KivoraPlatform/Files/FileLock.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <optional>

class QLocalServer;

namespace kivora {

/// Keeps one running instance of the program per user.
///
/// The first start holds a lock file beside the server socket and listens on the socket
/// (owner-only, in the user's runtime folder, or in the private temporary folder under
/// "--isolated-training-test" so test runs never meet a real instance). A later start
/// finds the lock taken, connects, hands over its arguments (links given on the command
/// line) and is told to exit; the first instance announces them with
/// activationRequested(). A socket left behind by a crashed instance is replaced: its
/// lock died with it. Connections from other users are refused and oversized or
/// malformed messages dropped.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class StartResult {
        Listening,  ///< this is the running instance now
        HandedOff,  ///< the running instance took the arguments; this start should exit
        Failed,     ///< neither worked; errorString() says why
    };

    /// "kivora-instance-<uid>" in $XDG_RUNTIME_DIR, or in the private temporary folder
    /// when isolated.
    static QString defaultServerPath();

    explicit SingleInstance(QString serverPath = defaultServerPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    /// Becomes the running instance, or hands `arguments` to it. Waits (blocking) at most
    /// `timeout` for a running instance to take them.
    StartResult start(const QStringList &arguments,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

    QString serverPath() const { return m_serverPath; }
    QString errorString() const { return m_error; }

signals:
    void activationRequested(const QStringList &arguments);

private:
    StartResult listen();
    StartResult handOff(const QStringList &arguments, std::chrono::milliseconds timeout);
    StartResult fail(const QString &error);
    void acceptConnections();

    QString m_serverPath;
    std::optional<FileLock> m_lock;
    QLocalServer *m_server = nullptr;
    QString m_error;
};

} // namespace kivora
