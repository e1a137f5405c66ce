#pragma once

#include "KivoraCore/VideoCache/CacheDownloadLimits.h"
#include "KivoraPlatform/Files/FileDescriptor.h"

#include <QObject>
#include <QUrl>

#include <exception>
#include <thread>

namespace kivora {

class HttpGetConnection;
struct HttpResponseHead;

/// One download of a media file into a pending folder. The body goes to a private part file
/// in that folder; only a response that is one complete file over HTTPS (status 200, a
/// complete HTTPS final address, at least one byte, the announced length) is moved to
/// `destination`. A stream playlist or DASH manifest ends with CacheOnlineOnly. Redirects
/// are followed only to complete HTTPS addresses. Its own HTTP/1.1 GET on a worker thread,
/// over TLS verified against `CacheDownloadLimits::tls` (no cache, no cookies, no proxy),
/// read in large blocks straight into the part file. Made and used on one thread (the GUI's).
class CacheDownload : public QObject {
    Q_OBJECT

public:
    CacheDownload(QUrl media, QString destination, CacheDownloadLimits limits, QObject *parent = nullptr);
    /// Stops the transfer and waits for its thread.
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
    // On the worker thread.
    void fetch();
    void fetchFile();
    HttpResponseHead receiveHead(HttpGetConnection &connection, QByteArray &rest);
    void receiveBody(HttpGetConnection &connection, const HttpResponseHead &head, const QByteArray &rest, QByteArray &block);
    void writeBody(const char *data, qint64 length);
    void tellProgress(bool always);
    bool hasRoom(qint64 stillToCome) const;

    // On the owner's thread.
    void end(std::exception_ptr failure);
    void fail(std::exception_ptr failure, bool reportLater = false);
    void stopWorker();
    QString partPath() const;

    QUrl m_media;
    QString m_destination;
    CacheDownloadLimits m_limits;
    /// Written by the owner to end the worker's waits.
    FileDescriptor m_stopSignal;
    std::thread m_worker;
    // The worker's alone while it runs.
    FileDescriptor m_part;
    bool m_answered = false;
    qint64 m_written = 0;
    qint64 m_expected = -1;
    qint64 m_nextRoomCheck = 0;
    qint64 m_nextProgress = 0;
    bool m_done = false;
    std::exception_ptr m_failure;
};

} // namespace kivora
