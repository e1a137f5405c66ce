#pragma once

#include "KivoraCore/VideoCache/CacheDownloadLimits.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <exception>

class QNetworkReply;

namespace kivora {

/// One download of a media file into a pending folder. The body goes to a private part file
/// in that folder; only a response that is one complete file over HTTPS (status 200, a
/// complete HTTPS final address, at least one byte, the announced length) is moved to
/// `destination`. A stream playlist or DASH manifest ends with CacheOnlineOnly. Redirects
/// are followed only to complete HTTPS addresses. Its own network access: no cache, no
/// cookies. GUI thread.
class CacheDownload : public QObject {
    Q_OBJECT

public:
    CacheDownload(QUrl media, QString destination, CacheDownloadLimits limits, QObject *parent = nullptr);
    ~CacheDownload() override;

    /// Starts the request; `finished` follows exactly once.
    void start();
    /// Stops the transfer; `finished` follows with OperationCancelled.
    void cancel();

    bool isFinished() const { return m_done; }
    /// Why it failed, after `finished`; null on success.
    std::exception_ptr failure() const { return m_failure; }

signals:
    /// Cumulative bytes written and the bytes expected (negative while unknown).
    void progress(qint64 received, qint64 expected);
    void finished();

private:
    void takeHeaders();
    void takeBody();
    void takeEnd();
    void refuse();
    void fail(std::exception_ptr failure, bool reportLater = false);
    void complete();
    bool checkRoom(qint64 stillToCome);
    QString partPath() const;

    QUrl m_media;
    QString m_destination;
    CacheDownloadLimits m_limits;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QFile m_part;
    /// Restarted by every sign of life of the server.
    QTimer m_stall;
    qint64 m_written = 0;
    qint64 m_expected = -1;
    qint64 m_nextRoomCheck = 0;
    bool m_done = false;
    std::exception_ptr m_failure;
};

} // namespace kivora
