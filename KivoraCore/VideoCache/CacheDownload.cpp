/*
 * Downloads one video into a ".part" file on a worker thread and renames it to its destination
 * once it is complete. start() prepares the file and the stop signal, then the worker follows
 * redirects, reads the head and writes the body, checking size limit and disk room as it goes. The
 * worker reports through calls queued to the object's own thread, where end() joins it and
 * announces the outcome. Every way out, whether success, failure or cancellation, sets m_done,
 * after which late reports are ignored.
 */
#include "KivoraCore/VideoCache/CacheDownload.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Video/LibraryWebPage.h"
#include "KivoraCore/VideoCache/CacheSizes.h"
#include "KivoraCore/VideoCache/VideoCacheTransfer.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Network/HttpChunkedBody.h"
#include "KivoraPlatform/Network/HttpGetConnection.h"
#include "KivoraPlatform/Network/HttpResponseHead.h"
#include "KivoraPlatform/Network/NetworkErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kivora {

namespace {

/// Room is asked of the file system again after this many bytes.
constexpr qint64 roomCheckInterval = qint64(8) << 20;
/// The most read from the network for one write of the part file.
constexpr qint64 readBlock = qint64(1) << 20;
/// Progress is told after this many bytes (and at the end).
constexpr qint64 progressInterval = qint64(4) << 20;
/// Bounds of the response's head and of a chain of redirects.
constexpr qsizetype largestHead = 64 * 1024;
constexpr int largestRedirectChain = 10;

QString incompleteText()
{
    return QStringLiteral("未取得完整视频，可继续网页播放。");
}

QString tooLargeText()
{
    return QStringLiteral("视频文件超过了缓存的大小上限。");
}

QString noRoomText()
{
    return QStringLiteral("磁盘空间不足，无法缓存这个视频。");
}

/// Not one complete file: the page can still be played online.
[[noreturn]] void refuse()
{
    throw PairingFailure(incompleteText());
}

qint64 freeBytesAt(const QString &folder)
{
    // Counts the blocks open to ordinary users, in units of the fragment size. The -1 of a failed
    // query is read by hasRoom() as enough room, so an unknown amount never stops a download.
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

/// A stream playlist (HLS) or a DASH manifest: the page offers no single file.
bool isStreamManifest(QString mimeType)
{
    // Parameters and letter case are dropped first: "application/x-mpegURL; charset=utf-8" becomes
    // "application/x-mpegurl" and matches.
    mimeType = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mimeType.contains(QLatin1String("mpegurl")) || mimeType == QLatin1String("application/dash+xml");
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// The GET of `address`: one request on its own connection, the file as it is stored (no
/// transfer compression, so the announced length is the file's), no cookies.
QByteArray httpGetRequest(const QUrl &address)
{
    QByteArray target = address.path(QUrl::FullyEncoded).toLatin1();
    // A request line needs a path, so an address with none asks for the root.
    if (target.isEmpty())
        target = "/";
    if (address.hasQuery())
        target += '?' + address.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets; in the Host line they keep its colons apart from
    // the one before the port.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (address.port() != -1)
        host += ':' + QByteArray::number(address.port());
    return "GET " + target + " HTTP/1.1\r\nHost: " + host
         + "\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

} // namespace

CacheDownload::CacheDownload(QUrl media, QString destination, CacheDownloadLimits limits, QObject *parent)
    : QObject(parent)
    , m_media(std::move(media))
    , m_destination(std::move(destination))
    , m_limits(std::move(limits))
{
}

CacheDownload::~CacheDownload()
{
    // The worker uses this object's members, and a thread still joinable at its destruction would
    // end the program, so it is stopped first. When m_done is set, the part file has already been
    // renamed or removed.
    stopWorker();
    m_part.reset();
    if (!m_done)
        QFile::remove(partPath());
}

QString CacheDownload::partPath() const
{
    return m_destination + QStringLiteral(".part");
}

void CacheDownload::start()
{
    // Empties a part file left by an earlier attempt. Failures in this method emit finished()
    // before it returns, so listeners have to be connected beforehand.
    m_part.reset(::open(QFile::encodeName(partPath()).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!m_part.isValid()) {
        fail(std::make_exception_ptr(FileError::fromErrno(QStringLiteral("open"), partPath(), errno)));
        return;
    }
    if (!hasRoom(0)) {
        fail(std::make_exception_ptr(PairingFailure(noRoomText())));
        return;
    }
    // Made before the thread starts, because the worker hands this descriptor to every connection
    // it opens.
    m_stopSignal.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_stopSignal.isValid()) {
        fail(std::make_exception_ptr(PairingFailure(NetworkErrorText::sentence(QNetworkReply::UnknownNetworkError))));
        return;
    }
    m_worker = std::thread([this] { fetch(); });
}

// On return the worker has ended and the part file is gone; only the signal is still to come.
// After the end of the download it does nothing.
void CacheDownload::cancel()
{
    // Reported from the event loop, so the canceller's own work is done before the job goes on.
    if (!m_done)
        fail(std::make_exception_ptr(OperationCancelled()), true);
}

void CacheDownload::fetch()
{
    std::exception_ptr failure;
    try {
        fetchFile();
    } catch (const HttpGetStopped &stopped) {
        // Stopped means that stopWorker() asked for it, and its caller settles the outcome, so
        // nothing is reported from here.
        if (stopped.reason == HttpGetStopped::Reason::Stopped)
            return;
        if (stopped.reason == HttpGetStopped::Reason::Stalled)
            failure = std::make_exception_ptr(PairingFailure(QStringLiteral("视频服务器长时间没有发送数据，下载已停止。")));
        else if (m_answered)
            // Once the server has answered, a broken transfer is an incomplete file.
            failure = std::make_exception_ptr(PairingFailure(incompleteText()));
        else
            failure = std::make_exception_ptr(PairingFailure(NetworkErrorText::sentence(stopped.networkError)));
    } catch (...) {
        // Everything is caught, since an exception leaving the thread's function would end the
        // program.
        failure = std::current_exception();
    }
    // Queued because end() joins this thread, which the thread cannot do to itself.
    QMetaObject::invokeMethod(this, [this, failure] { end(failure); }, Qt::QueuedConnection);
}

void CacheDownload::fetchFile()
{
    QByteArray block(readBlock, Qt::Uninitialized);
    QUrl address = m_media;
    for (int redirects = 0;; ++redirects) {
        const QString scheme = address.scheme().toLower();
        if (!address.isValid() || address.host().isEmpty()
            || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
            refuse();
        HttpGetConnection connection(address, m_limits.tls, std::chrono::milliseconds(m_limits.stallTimeoutMs),
                                     m_stopSignal.get());
        connection.send(httpGetRequest(address));
        // Cleared for each hop: a connection that breaks before the head gives the network's own
        // sentence, one that breaks after it the incomplete-file sentence.
        m_answered = false;
        QByteArray rest;
        const HttpResponseHead head = receiveHead(connection, rest);
        m_answered = true;
        if (isRedirect(head.status)) {
            // Location may be relative and is resolved against the current address. `redirects` is
            // 0 at the first answer, so ten redirects are followed and the eleventh is refused.
            const QUrl target = address.resolved(QUrl::fromEncoded(head.location));
            if (head.location.isEmpty() || redirects >= largestRedirectChain || !isCompleteHTTPSAddress(target))
                refuse();
            address = target;
            continue;
        }
        // Only one complete file is kept; the body of any other answer is not read.
        if (head.status != 200 || !isCompleteHTTPSAddress(address))
            refuse();
        // An announced length lets a file that is too large, or has no room, be refused before its
        // body is read. Without one, writeBody() applies the limits as the bytes arrive.
        if (head.contentLength) {
            m_expected = *head.contentLength;
            if (m_expected > m_limits.maxBytes)
                throw PairingFailure(tooLargeText());
            if (!hasRoom(m_expected))
                throw PairingFailure(noRoomText());
        }
        receiveBody(connection, head, rest, block);
        tellProgress(true);
        // The file is let go before it is renamed, and the checks that follow come before the old
        // destination is removed, so a refused answer leaves an earlier file in place.
        m_part.reset();
        if (m_written < 1)
            refuse();
        if (!head.contentType.isEmpty() && isStreamManifest(QString::fromLatin1(head.contentType)))
            throw CacheOnlineOnly();
        // QFile::rename() does not overwrite, so an existing file has to go first.
        QFile::remove(m_destination);
        if (!QFile::rename(partPath(), m_destination))
            throw FileError(m_destination, QStringLiteral("move the download into place"), 0);
        return;
    }
}

HttpResponseHead CacheDownload::receiveHead(HttpGetConnection &connection, QByteArray &rest)
{
    QByteArray bytes;
    char piece[16384];
    for (;;) {
        // Searched again after each interim head, because one read can bring "100 Continue" and
        // the real head together. What follows the real head already belongs to the body and goes
        // out through `rest`.
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end >= 0) {
            const std::optional<HttpResponseHead> head = HttpResponseHead::parse(QByteArrayView(bytes).first(end));
            if (!head)
                refuse();
            bytes.remove(0, end + 4);
            // An interim answer ("100 Continue") is followed by the real head.
            if (head->status >= 200) {
                rest = bytes;
                return *head;
            }
            continue;
        }
        // Tested only while the head is incomplete and before the next read, so the buffer can
        // reach 65536 + 16384 = 81920 bytes at most.
        if (bytes.size() > largestHead)
            refuse();
        const qint64 got = connection.read(piece, sizeof piece);
        // Thrown as a network stop, which fetch() turns into a sentence while m_answered is still
        // false.
        if (got == 0)
            throw HttpGetStopped(HttpGetStopped::Reason::Network, QNetworkReply::RemoteHostClosedError);
        bytes.append(piece, got);
    }
}

void CacheDownload::receiveBody(HttpGetConnection &connection, const HttpResponseHead &head, const QByteArray &rest,
                                QByteArray &block)
{
    // Lives for the whole body, since a chunk or its size line can be split between reads. `take`
    // returns true once the body is complete.
    HttpChunkedBody chunks;
    const auto take = [&](const char *data, qint64 length) {
        if (head.chunked) {
            if (!chunks.feed(data, length, [this](const char *run, qint64 count) {
                    writeBody(run, count);
                    return true;
                }))
                refuse();
            return chunks.isComplete();
        }
        // Bytes after the announced length belong to no file.
        if (head.contentLength)
            length = qMin(length, *head.contentLength - m_written);
        writeBody(data, length);
        return head.contentLength && m_written == *head.contentLength;
    };
    // An announced length of 0 ends here instead of waiting for bytes that never come; an absent
    // length does not equal 0. Bytes that arrived with the head are written before any new read.
    if (head.contentLength == 0 || (!rest.isEmpty() && take(rest.constData(), rest.size())))
        return;
    for (;;) {
        const qint64 got = connection.read(block.data(), block.size());
        // The server's end ends a body without length; any other body is cut short.
        if (got == 0) {
            if (head.chunked || head.contentLength)
                refuse();
            return;
        }
        if (take(block.constData(), got))
            return;
        tellProgress(false);
    }
}

void CacheDownload::writeBody(const char *data, qint64 length)
{
    // Checked before writing, so the file never grows beyond the limit, even when no length was
    // announced or the announced one does not hold.
    if (m_written + length > m_limits.maxBytes)
        throw PairingFailure(tooLargeText());
    for (qint64 done = 0; done < length;) {
        // A write may take only part of the data, so the loop goes on from where it stopped; an
        // interrupted call is simply repeated.
        const ssize_t n = ::write(m_part.get(), data + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError::fromErrno(QStringLiteral("write"), partPath(), errno);
        done += n;
    }
    m_written += length;
    if (m_written >= m_nextRoomCheck) {
        m_nextRoomCheck = m_written + roomCheckInterval;
        // Other programs may fill the disk meanwhile. When the expected size is unknown or already
        // reached, nothing counts as still to come.
        if (!hasRoom(m_expected > m_written ? m_expected - m_written : 0))
            throw PairingFailure(noRoomText());
    }
}

void CacheDownload::tellProgress(bool always)
{
    if (!always && m_written < m_nextProgress)
        return;
    m_nextProgress = m_written + progressInterval;
    // Copied because the worker goes on changing the members before the queued call runs. m_done
    // is tested when the call runs, so no progress follows a cancellation.
    const qint64 written = m_written;
    const qint64 expected = m_expected;
    QMetaObject::invokeMethod(
        this,
        [this, written, expected] {
            if (!m_done)
                emit progress(written, expected);
        },
        Qt::QueuedConnection);
}

bool CacheDownload::hasRoom(qint64 stillToCome) const
{
    // The rest of the download, then a sealed copy of the whole file beside it.
    const qint64 needed = stillToCome + m_written + stillToCome + m_limits.reserveBytes;
    const qint64 free = freeBytesAt(QFileInfo(m_destination).absolutePath());
    return free < 0 || free >= needed;
}

void CacheDownload::end(std::exception_ptr failure)
{
    // The queued call can arrive after cancel() has already settled the download.
    if (m_done)
        return;
    stopWorker();
    if (failure) {
        fail(failure);
        return;
    }
    m_done = true;
    emit finished();
}

// Wakes the worker from a waiting connection through the event descriptor and blocks until it has
// ended. Does nothing when no thread was started or it was already joined, so repeated calls are
// harmless.
void CacheDownload::stopWorker()
{
    if (!m_worker.joinable())
        return;
    const quint64 one = 1;
    if (::write(m_stopSignal.get(), &one, sizeof one) < 0) {
        // The counter cannot overflow from one write; the worker is stopped either way.
    }
    m_worker.join();
}

void CacheDownload::fail(std::exception_ptr failure, bool reportLater)
{
    // The order matters: the worker must have ended before the file it writes to is closed and
    // removed, and m_failure must be set before finished() lets listeners ask for it.
    m_done = true;
    stopWorker();
    m_failure = std::move(failure);
    m_part.reset();
    QFile::remove(partPath());
    if (reportLater)
        QMetaObject::invokeMethod(this, &CacheDownload::finished, Qt::QueuedConnection);
    else
        emit finished();
}

} // namespace kivora
