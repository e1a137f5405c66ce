/*
 * Carries one prepared request over Qt's network stack and gives back its status and body.
 * `transport` wraps a shared manager in a closure; each call starts a coroutine that translates
 * the request, sends it, sleeps until the reply finishes and then sorts the outcome. A deadline
 * timer and a size check can cut the reply short, and they leave a mark that is read before the
 * reply's own error code.
 */
#include "KivoraAI/Service/AISession.h"

#include "KivoraAI/Service/AINetworkFailure.h"
#include "KivoraCore/Foundation/KivoraError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoroSignal>

#include <algorithm>

namespace kivora::AISession {

namespace {

QNetworkRequest sessionRequest(const AIHttpRequest &request)
{
    QNetworkRequest network(request.url);
    // Redirects, cookies and caching are set on the request as well as in `makeManager`, so they
    // hold for whatever manager `transport` was given.
    network.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    network.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    network.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    network.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    network.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    network.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The shorter limit wins: 60,000 ms asked against 90,000 ms gives 60,000. The cap also keeps
    // the value within an int.
    network.setTransferTimeout(int(std::min(request.timeout, sessionTimeout).count()));
    for (const auto &[name, value] : request.headers)
        network.setRawHeader(name, value);
    return network;
}

// Connection, proxy and time-out failures: nothing usable came back, whatever status the
// reply may have seen before it broke off.
bool isSessionNetworkError(QNetworkReply::NetworkError error)
{
    // Qt numbers these codes in groups: HostNotFoundError (3) falls inside the range,
    // ContentNotFoundError (203, an HTTP 404) lies above it.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

AIHttpAnswer sessionAnswer(QNetworkReply *reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    // The transfer time-out aborts the reply, which reads as a cancellation: no one else
    // cancels these requests.
    if (error == QNetworkReply::OperationCanceledError)
        throw AINetworkFailure(QNetworkReply::TimeoutError);
    if (isSessionNetworkError(error))
        throw AINetworkFailure(error);
    // An HTTP 404 carries an error code and a status; it is returned, not thrown, so that the
    // caller can report the status.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (error != QNetworkReply::NoError)
            throw AINetworkFailure(error);
        return {std::nullopt, reply->readAll()};
    }
    return {status.toInt(), reply->readAll()};
}

// The frame holds the manager while it is suspended, and its locals go before its parameters, so
// the reply is deleted before the manager can be.
QCoro::Task<AIHttpAnswer> sendThroughSession(std::shared_ptr<QNetworkAccessManager> manager, AIHttpRequest request)
{
    const QNetworkRequest network = sessionRequest(request);
    std::unique_ptr<QNetworkReply> reply(request.method == "GET" ? manager->get(network)
                                                                 : manager->sendCustomRequest(network, request.method,
                                                                                              request.body));
    // Both cuts abort the reply; its finished signal then resumes this frame from the event
    // loop (queued), never inside the reply's own signal.
    enum class Cut { none, deadline, size };
    Cut cut = Cut::none;
    QNetworkReply *const raw = reply.get();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw, &cut] {
        if (cut == Cut::none && !raw->isFinished()) {
            // Marked before abort(), which ends the reply as cancelled: without the mark
            // `sessionAnswer` would take the cut for a transfer time-out.
            cut = Cut::deadline;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, &cut](qint64 received, qint64 total) {
        // `total` is -1 while the size is unknown, and then `received` decides. An announced 5 MiB
        // is cut at the first progress signal; exactly 4 MiB passes.
        if (cut == Cut::none && !raw->isFinished() && (received > answerByteLimit || total > answerByteLimit)) {
            cut = Cut::size;
            raw->abort();
        }
    });
    deadline.start(request.deadline);
    // A reply that has already finished will not signal again, and awaiting it would never end.
    if (!reply->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);
    if (cut == Cut::deadline)
        throw AINetworkFailure::pastDeadline();
    if (cut == Cut::size)
        throw PairingFailure(answerTooLargeText);
    co_return sessionAnswer(raw);
}

} // namespace

std::shared_ptr<QNetworkAccessManager> makeManager()
{
    auto manager = std::make_shared<QNetworkAccessManager>();
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setTransferTimeout(int(sessionTimeout.count()));
    manager->setCache(nullptr);
    return manager;
}

// The closure shares ownership of the manager and calls it directly, so it must be called on the
// manager's thread.
AITransport transport(std::shared_ptr<QNetworkAccessManager> manager)
{
    return [manager](AIHttpRequest request) { return sendThroughSession(manager, std::move(request)); };
}

} // namespace kivora::AISession
