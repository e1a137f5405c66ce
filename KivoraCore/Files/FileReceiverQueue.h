#pragma once

#include "KivoraCore/Files/FileLANReceiver.h"
#include "KivoraCore/Files/FileParcel.h"
#include "KivoraCore/Files/FileShelf.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

namespace kivora {

/// The receiver's state and work, living on the receiver's thread: the listener, its
/// announcement, the open connections and the recipients by child.
class FileReceiverQueue : public QObject {
public:
    static constexpr int connectionLimit = 12;
    static constexpr int headTimeoutMs = 10000;
    static constexpr qsizetype headReadLimit = 16384;

    FileReceiverQueue(QString base, FileLANReceiver::Changed changed, FileLANReceiver::Failed failed,
                      FileLANReceiver::Announcer announcer);
    ~FileReceiverQueue() override;

    void update(std::optional<QUuid> installation, const QList<FileRecipient> &recipients,
                const FileLANReceiver::Ready &onReady);
    /// Closes the listener and every connection.
    void stop();

private:
    /// One request and where it stands.
    struct Upload {
        QByteArray buffer;
        bool inBody = false;
        bool answered = false;
        QString requestID;
        FileParcel parcel;
        FileRecipient recipient;
        std::optional<FileShelf> shelf;
    };

    void startListener(const FileLANReceiver::Ready &onReady);
    void accept();
    void read(QTcpSocket *socket);
    void readHead(QTcpSocket *socket, Upload &upload);
    void answerHead(QTcpSocket *socket, Upload &upload, qsizetype end);
    void readBody(QTcpSocket *socket, Upload &upload);
    /// Writes the chunk at the front of the buffer; false once the request is answered.
    bool writeNextChunk(QTcpSocket *socket, Upload &upload, qint64 sealed, qint64 plain);
    void peerFinished(QTcpSocket *socket);
    void forget(QTcpSocket *socket);
    void reply(QTcpSocket *socket, Upload &upload, const QByteArray &status);
    void sendReceipt(QTcpSocket *socket, Upload &upload, qint64 held);

    QString m_base;
    FileLANReceiver::Changed m_changed;
    FileLANReceiver::Failed m_failed;
    FileLANReceiver::Announcer m_announcer;
    std::unique_ptr<QTcpServer> m_listener;
    std::unique_ptr<ServiceAdvertisement> m_advertisement;
    std::optional<QUuid> m_installation;
    QSet<QTcpSocket *> m_awaitingHeader;
    QHash<QTcpSocket *, std::shared_ptr<Upload>> m_clients;
    QMap<QUuid, FileRecipient> m_destinations;
};

} // namespace kivora
