#pragma once

#include "KivoraCore/Migration/MigrationManifest.h"
#include "KivoraCore/Migration/MigrationRequest.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace kivora::MigrationLAN {

/// The old computer's side of the migration protocol: a TCP listener that serves peers of
/// the local network only (loopback and the subnets of this computer's interfaces), reads
/// one sealed request per connection, hands it to the request handler and writes back one
/// sealed reply. At most five connections are served at once; each lives 45 seconds at
/// most. Frames that do not open or decode are answered by closing the connection; only
/// failures the handler throws reach the client as text. GUI thread.
class Server final {
public:
    using ReadyCallback = std::function<void(quint16 port)>;
    using FailureCallback = std::function<void(const QString &description)>;
    using RequestHandler = std::function<QByteArray(const MigrationRequest &request)>;

    static inline const QString invalidOffsetText = QStringLiteral("无效的迁移偏移量。");
    static inline const QString incompleteSnapshotText = QStringLiteral("旧电脑的快照不完整。");

    Server();
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    /// (Re)starts listening on `port` (0: any free port). `ready` gets the port once the
    /// listener runs; `failed` the description of a later failure, after the server has
    /// stopped. Throws `NetworkFailure` when the listener cannot be made.
    void start(const QByteArray &key, quint16 port, ReadyCallback ready, FailureCallback failed, RequestHandler handler);
    /// Closes the listener and every connection; an idle server stays idle.
    void stop();

    bool isListening() const;
    qsizetype connectionCount() const;

    /// The chunk of `entry` at `offset` (a multiple of 1 MiB below its size) from the
    /// snapshot below `snapshotRoot`.
    static QByteArray readChunk(const MigrationEntry &entry, const QString &snapshotRoot, qint64 offset);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kivora::MigrationLAN
