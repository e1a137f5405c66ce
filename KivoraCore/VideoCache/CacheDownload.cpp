#include "KivoraCore/VideoCache/CacheDownload.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Video/LibraryWebPage.h"
#include "KivoraCore/VideoCache/CacheSizes.h"
#include "KivoraCore/VideoCache/VideoCacheTransfer.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Network/NetworkErrorText.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <sys/statvfs.h>

namespace kivora {

namespace {

/// Room is asked of the file system again after this many bytes.
constexpr qint64 roomCheckInterval = qint64(8) << 20;

QString incompleteText()
{
    return QStringLiteral("未取得完整视频，可继续网页播放。");
}

qint64 freeBytesAt(const QString &folder)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

/// A stream playlist (HLS) or a DASH manifest: the page offers no single file.
bool isStreamManifest(QString mimeType)
{
    mimeType = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mimeType.contains(QLatin1String("mpegurl")) || mimeType == QLatin1String("application/dash+xml");
}

} // namespace

CacheDownload::CacheDownload(QUrl media, QString destination, CacheDownloadLimits limits, QObject *parent)
    : QObject(parent)
    , m_media(std::move(media))
    , m_destination(std::move(destination))
    , m_limits(std::move(limits))
{
    // Nothing of a download is kept outside its pending folder: no cache, no cookies.
    m_network.setCache(nullptr);
    m_stall.setSingleShot(true);
    m_stall.setInterval(m_limits.stallTimeoutMs);
    connect(&m_stall, &QTimer::timeout, this, [this] {
        fail(std::make_exception_ptr(PairingFailure(QStringLiteral("视频服务器长时间没有发送数据，下载已停止。"))));
    });
}

CacheDownload::~CacheDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_part.isOpen())
        m_part.close();
    if (!m_done)
        QFile::remove(partPath());
}

QString CacheDownload::partPath() const
{
    return m_destination + QStringLiteral(".part");
}

void CacheDownload::start()
{
    m_part.setFileName(partPath());
    if (!m_part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(std::make_exception_ptr(FileError(partPath(), QStringLiteral("open: ") + m_part.errorString(), 0)));
        return;
    }
    m_part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!checkRoom(0))
        return;
    QNetworkRequest request(m_media);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The announced length must be the file's, so no transfer compression.
    request.setRawHeader("Accept-Encoding", "identity");
    if (m_limits.tls)
        request.setSslConfiguration(*m_limits.tls);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl &target) {
        if (isCompleteHTTPSAddress(target))
            emit m_reply->redirectAllowed();
        else
            refuse();
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &CacheDownload::takeHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &CacheDownload::takeBody);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64, qint64) {
        // The announced length, or −1 without one (Qt reports the received count at the end).
        if (!m_done)
            emit progress(m_written, m_expected);
    });
    connect(m_reply, &QNetworkReply::finished, this, &CacheDownload::takeEnd);
    // Qt has no time limit by default: a server that stops sending would hold the job for ever.
    m_stall.start();
}

void CacheDownload::cancel()
{
    // Reported from the event loop, so the canceller's own work is done before the job goes on.
    if (!m_done)
        fail(std::make_exception_ptr(OperationCancelled()), true);
}

void CacheDownload::takeHeaders()
{
    if (!m_done)
        m_stall.start();
    if (m_done || m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return;
    m_expected = length.toLongLong();
    if (m_expected > m_limits.maxBytes) {
        fail(std::make_exception_ptr(PairingFailure(QStringLiteral("视频文件超过了缓存的大小上限。"))));
        return;
    }
    checkRoom(m_expected);
}

void CacheDownload::takeBody()
{
    if (m_done)
        return;
    m_stall.start();
    const QByteArray bytes = m_reply->readAll();
    if (m_written + bytes.size() > m_limits.maxBytes) {
        fail(std::make_exception_ptr(PairingFailure(QStringLiteral("视频文件超过了缓存的大小上限。"))));
        return;
    }
    if (m_part.write(bytes) != bytes.size()) {
        fail(std::make_exception_ptr(FileError(partPath(), QStringLiteral("write: ") + m_part.errorString(), 0)));
        return;
    }
    m_written += bytes.size();
    if (m_written >= m_nextRoomCheck) {
        m_nextRoomCheck = m_written + roomCheckInterval;
        checkRoom(m_expected > m_written ? m_expected - m_written : 0);
    }
}

bool CacheDownload::checkRoom(qint64 stillToCome)
{
    // The rest of the download, then a sealed copy of the whole file beside it.
    const qint64 needed = stillToCome + m_written + stillToCome + m_limits.reserveBytes;
    const qint64 free = freeBytesAt(QFileInfo(m_destination).absolutePath());
    if (free >= 0 && free < needed) {
        fail(std::make_exception_ptr(PairingFailure(QStringLiteral("磁盘空间不足，无法缓存这个视频。"))));
        return false;
    }
    return true;
}

void CacheDownload::takeEnd()
{
    if (m_done)
        return;
    takeBody();
    if (m_done)
        return;
    m_part.close();
    const QNetworkReply::NetworkError error = m_reply->error();
    const bool answered = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (error != QNetworkReply::NoError && !answered) {
        fail(std::make_exception_ptr(PairingFailure(NetworkErrorText::sentence(error))));
        return;
    }
    const qint64 size = fileSize(partPath());
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (error != QNetworkReply::NoError || m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200
        || !isCompleteHTTPSAddress(m_reply->url()) || size < 1 || (announced > 0 && size != announced)) {
        refuse();
        return;
    }
    const QString mimeType = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (!mimeType.isEmpty() && isStreamManifest(mimeType)) {
        fail(std::make_exception_ptr(CacheOnlineOnly()));
        return;
    }
    QFile::remove(m_destination);
    if (!QFile::rename(partPath(), m_destination)) {
        fail(std::make_exception_ptr(FileError(m_destination, QStringLiteral("move the download into place"), 0)));
        return;
    }
    complete();
}

void CacheDownload::refuse()
{
    fail(std::make_exception_ptr(PairingFailure(incompleteText())));
}

void CacheDownload::fail(std::exception_ptr failure, bool reportLater)
{
    m_done = true;
    m_stall.stop();
    m_failure = std::move(failure);
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_part.isOpen())
        m_part.close();
    QFile::remove(partPath());
    if (reportLater)
        QMetaObject::invokeMethod(this, &CacheDownload::finished, Qt::QueuedConnection);
    else
        emit finished();
}

void CacheDownload::complete()
{
    m_done = true;
    m_stall.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
    emit finished();
}

} // namespace kivora
