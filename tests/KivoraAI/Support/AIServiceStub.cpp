/*
 * Runs a small HTTPS server on the loopback address that plays an AI service for tests. start()
 * makes the certificates and listens; each connection then gathers bytes until one whole request
 * is there, records it and passes it to the replaceable answer callback. The returned AIStubAnswer
 * decides both the content and the way it is delivered: whole, cut short, byte by byte or not at
 * all. startTrusted() also changes the process-wide TLS defaults, which the destructor puts back.
 */
#include "tests/KivoraAI/Support/AIServiceStub.h"

#include "tests/support/LoopbackCertificates.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace kivora::test {

namespace {

// The request at the start of `buffer` once all of it (headers and body) has arrived.
std::optional<AIStubRequest> completeStubRequest(const QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    AIStubRequest request{requestLine.value(0), requestLine.value(1), {}, {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Only the first colon splits, so a Host value keeps its port. Names are stored in lower
        // case because HTTP header names ignore case, and lookups must use lower case too.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A request without Content-Length counts as having an empty body and is complete as soon as
    // its headers are.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the length of the blank-line separator. With headers ending at 100 and a length of
    // 20, the buffer needs 124 bytes.
    if (buffer.size() < end + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(end + 4, length);
    return request;
}

QByteArray stubResponseHead(const AIStubAnswer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Stub\r\n";
    for (const auto &[name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    // The length announced is that of the full body, whatever the delivery, so a client can tell
    // that a shortened answer is incomplete.
    head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.body.size())
            + "\r\nConnection: close\r\n\r\n";
    return head;
}

QByteArray stubResponse(const AIStubAnswer &answer)
{
    const QByteArray head = stubResponseHead(answer);
    // Half the body, rounded down, follows a head that promises all of it: 5 of 11 bytes.
    if (answer.delivery == AIStubAnswer::Delivery::cutShort)
        return head + answer.body.left(answer.body.size() / 2);
    return head + answer.body;
}

} // namespace

AIServiceStub::AIServiceStub()
{
    answer = [](const AIStubRequest &) { return AIStubAnswer{200, chatReply(QStringLiteral("好的")), {}, {}}; };
}

// Restores the authorities saved by trustInProcess(). Stubs that are trusted at the same time must
// be destroyed in reverse order, or a later one puts an earlier stub's authority back.
AIServiceStub::~AIServiceStub()
{
    if (m_trusted) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(m_previousAuthorities);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
}

// On false the reason is in *error, so error must not be null. The certificate is in place before
// the server listens, as a client may connect at once.
bool AIServiceStub::start(QString *error)
{
    if (!m_certificates.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!makeLoopbackCertificates(m_certificates.path(), QStringLiteral("Kivora AI stub authority"), error)
        || !useLoopbackCertificate(m_server, m_certificates.path(), error))
        return false;
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(qobject_cast<QSslSocket *>(socket));
    });
    // Port 0 lets the system pick a free port, so address() is useful only after a successful
    // start.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}

bool AIServiceStub::startTrusted(QString *error)
{
    if (!start(error))
        return false;
    trustInProcess();
    return true;
}

void AIServiceStub::trustInProcess()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The old list has to be saved before the stub's authority is added, or the destructor would
    // restore a list that still contains it.
    m_previousAuthorities = configuration.caCertificates();
    configuration.addCaCertificates(caFile());
    QSslConfiguration::setDefaultConfiguration(configuration);
    m_trusted = true;
}

QString AIServiceStub::address(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

void AIServiceStub::serve(QSslSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
        // A request may arrive in several pieces. The bytes so far are kept as a property on the
        // socket, so each connection has its own buffer.
        const QByteArray pending = socket->property("aiStubBuffer").toByteArray() + socket->readAll();
        socket->setProperty("aiStubBuffer", pending);
        // One connection gets one answer; bytes that arrive later are not recorded as another
        // request.
        if (socket->property("aiStubAnswered").toBool())
            return;
        const std::optional<AIStubRequest> request = completeStubRequest(pending);
        if (!request)
            return;
        socket->setProperty("aiStubAnswered", true);
        // Recording comes before answering, so requests that never get a reply are listed too.
        m_requests.append(*request);
        respond(socket, *request);
    });
}

void AIServiceStub::respond(QSslSocket *socket, const AIStubRequest &request)
{
    const AIStubAnswer reply = answer(request);
    // The connection stays open without a byte sent, so the client waits until it gives up itself.
    if (reply.delivery == AIStubAnswer::Delivery::never)
        return;
    if (reply.delivery == AIStubAnswer::Delivery::trickle) {
        socket->write(stubResponseHead(reply));
        // The timer belongs to the socket and goes away with it if the client leaves early.
        auto *tick = new QTimer(socket);
        // The lambda keeps its own copy of the body because reply is gone once respond() returns.
        // At one byte a second, 5 bytes take 5 seconds, and the connection closes with the last;
        // an empty body closes at the first tick.
        connect(tick, &QTimer::timeout, socket, [socket, tick, body = reply.body, sent = qsizetype(0)]() mutable {
            if (sent < body.size())
                socket->write(body.mid(sent++, 1));
            if (sent == body.size()) {
                tick->stop();
                socket->disconnectFromHost();
            }
        });
        tick->start(1000);
        return;
    }
    socket->write(stubResponse(reply));
    // Qt closes the connection only after the bytes already written have gone out.
    socket->disconnectFromHost();
}

// Builds a Chat Completions reply. The token counts land in usage, where a client reads what the
// question cost; 490 and 0 give a total of 490.
QByteArray AIServiceStub::chatReply(const QString &text, qint64 input, qint64 output)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), text}};
    const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message},
                             {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    const QJsonObject usage{{QStringLiteral("prompt_tokens"), input}, {QStringLiteral("completion_tokens"), output},
                            {QStringLiteral("total_tokens"), input + output}};
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), QStringLiteral("chatcmpl-stub")},
                                     {QStringLiteral("object"), QStringLiteral("chat.completion")},
                                     {QStringLiteral("created"), 0},
                                     {QStringLiteral("model"), QStringLiteral("stub")},
                                     {QStringLiteral("choices"), QJsonArray{choice}},
                                     {QStringLiteral("usage"), usage}})
        .toJson(QJsonDocument::Compact);
}

// The Messages form differs from chatReply: the text sits in a list of content blocks, and usage
// has other field names and no total.
QByteArray AIServiceStub::messagesReply(const QString &text, qint64 input, qint64 output)
{
    const QJsonObject block{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
    const QJsonObject usage{{QStringLiteral("input_tokens"), input}, {QStringLiteral("output_tokens"), output}};
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), QStringLiteral("msg_stub")},
                                     {QStringLiteral("type"), QStringLiteral("message")},
                                     {QStringLiteral("role"), QStringLiteral("assistant")},
                                     {QStringLiteral("model"), QStringLiteral("stub")},
                                     {QStringLiteral("content"), QJsonArray{block}},
                                     {QStringLiteral("stop_reason"), QStringLiteral("end_turn")},
                                     {QStringLiteral("usage"), usage}})
        .toJson(QJsonDocument::Compact);
}

} // namespace kivora::test
