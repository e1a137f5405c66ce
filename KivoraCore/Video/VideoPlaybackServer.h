#pragma once

#include "KivoraCore/Video/VideoPlaybackFile.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class ServiceAdvertisement;

/// Serves ranges of the family's cached videos to the family's other devices on the local
/// network, one sealed request and reply at a time per connection, each answered from the
/// vault file through a fresh reader on the thread pool. Accepts only local peers (loopback,
/// link-local, the subnets of this computer's interfaces) and at most 16 connections; a
/// connection whose request cycle takes longer than 15 seconds is closed. GUI thread.
class VideoPlaybackServer : public QObject {
    Q_OBJECT

public:
    /// The vault file of (video id, version id), when this computer may serve it.
    using Resolver = std::function<std::optional<VideoPlaybackFile>(const QUuid &video, const QUuid &version)>;
    /// Whether a peer may connect.
    using PeerFilter = std::function<bool(const QHostAddress &peer)>;
    /// Announces the service (name, type, port) on the local network for as long as the
    /// result lives; throws when it cannot.
    using Announcer = std::function<std::unique_ptr<ServiceAdvertisement>(const QString &name, const QString &type,
                                                                          quint16 port)>;

    explicit VideoPlaybackServer(QObject *parent = nullptr);
    ~VideoPlaybackServer() override;

    /// (Re)starts the service for `family` as the serving device `device` under the 32-byte
    /// playback `key`, announced as "_kivora-video._tcp" named by the device id (upper-case
    /// UUID text). Stops the old service first; PairingFailure "播放凭据无效。" for a key of
    /// another length (the service then stays stopped); a sentence when no port opens. When
    /// the announcement fails the service still answers at its address, and says so in the log.
    void listen(const QUuid &family, const QUuid &device, const QByteArray &key, Resolver resolver);
    /// Closes the listener and every connection.
    void stop();
    bool isRunning() const { return m_listener != nullptr; }
    /// The port the service listens on; 0 when stopped.
    quint16 port() const;
    qsizetype connectionCount() const { return m_connections.size(); }
    /// Replaces the local-peer rule (tests prove the refusal with it).
    void setPeerFilter(PeerFilter filter) { m_peerFilter = std::move(filter); }
    /// Replaces the announcement through the system's Avahi daemon; none announces nothing.
    void setAnnouncer(Announcer announcer) { m_announcer = std::move(announcer); }
    /// Whether the running service is announced.
    bool isAnnounced() const { return m_advertisement != nullptr; }

private:
    void accept(QPointer<QTcpServer> listener);
    void drop(QTcpSocket *socket);

    static QCoro::Task<void> serve(QPointer<VideoPlaybackServer> server, QPointer<QTcpServer> listener,
                                   QPointer<QTcpSocket> socket);

    QPointer<QTcpServer> m_listener;
    QHash<QTcpSocket *, QPointer<QTcpSocket>> m_connections;
    QUuid m_family;
    QUuid m_device;
    QByteArray m_key;
    Resolver m_resolver;
    PeerFilter m_peerFilter;
    Announcer m_announcer;
    std::unique_ptr<ServiceAdvertisement> m_advertisement;
};

} // namespace kivora
