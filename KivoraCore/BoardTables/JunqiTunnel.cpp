/*
 * Publishes a local table through one cloudflared child at a time, with m_process naming the child
 * that counts. start launches the shell, readOutput collects an address and a registration notice
 * from its lines, and probe and probeAnswered then request that address, pausing a second between
 * attempts, until the game's page comes back. Signals of an earlier child can still arrive after a
 * stop or restart, so these steps compare their child with m_process and drop stale work. Failures
 * after launch go through fail, which stops the tunnel before it reports.
 */
#include "KivoraCore/BoardTables/JunqiTunnel.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace kivora {

namespace {

const QString tunnelUnreachable = QStringLiteral("无法连接本机棋桌。");

bool isExecutableFile(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable();
}

// Function-local, so the value is built at its first use and does not depend on the order of
// static initialization.
std::optional<QNetworkProxy> &tunnelTestEdge()
{
    static std::optional<QNetworkProxy> edge;
    return edge;
}

} // namespace

// A non-interactive shell gives background jobs /dev/null as input, so the pipe is first copied to
// descriptor 3 for the watcher to read. That read returns when the pipe closes, and the watcher
// then sends TERM. If cloudflared exits first, wait returns its status, the watcher is killed, and
// the shell exits with the same status.
const QString JunqiTunnel::watchdogScript = QStringLiteral(
    "exec 3<&0\n"
    "\"$@\" </dev/null 3<&- &\n"
    "tunnel=$!\n"
    "(read -r unused <&3; kill -TERM \"$tunnel\" 2>/dev/null) &\n"
    "watcher=$!\n"
    "wait \"$tunnel\"\n"
    "result=$?\n"
    "kill \"$watcher\" 2>/dev/null\n"
    "wait \"$watcher\" 2>/dev/null\n"
    "exit \"$result\"");

/// What the reader of one child's output has seen so far.
struct JunqiTunnel::Reading {
    QString fragment;
    QString title;
    // The latest address seen; a later match replaces it until probing starts.
    std::optional<QUrl> address;
    bool registered = false;
    // Never reset, so one child leads to one chain of probes.
    bool probing = false;
};

JunqiTunnel::JunqiTunnel(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    if (tunnelTestEdge())
        m_network->setProxy(*tunnelTestEdge());
}

bool JunqiTunnel::useEdgeForTests(const std::optional<QString> &edge)
{
    tunnelTestEdge().reset();
    if (!edge)
        return false;
    const QUrl parsed(QStringLiteral("http://") + *edge, QUrl::StrictMode);
    const QHostAddress host(parsed.host());
    if (!parsed.isValid() || parsed.port() <= 0 || !host.isLoopback() || !parsed.userInfo().isEmpty()
        || parsed.authority() != *edge)
        return false;
    tunnelTestEdge() = QNetworkProxy(QNetworkProxy::HttpProxy, host.toString(), quint16(parsed.port()));
    return true;
}

JunqiTunnel::~JunqiTunnel()
{
    stop();
}

bool JunqiTunnel::running() const
{
    // True from a successful launch on, so also while the public address is still unknown.
    return m_process != nullptr;
}

std::optional<QString> JunqiTunnel::findCloudflared()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/cloudflared");
    if (isExecutableFile(beside))
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("cloudflared"));
    if (!onPath.isEmpty())
        return onPath;
    return std::nullopt;
}

QString JunqiTunnel::installSentence()
{
    return QStringLiteral("请家长在这台电脑安装 cloudflared（Debian 的软件源里没有它：请从 Cloudflare 的发布页 "
                          "https://github.com/cloudflare/cloudflared/releases 下载 .deb 安装包），然后重试。");
}

QString JunqiTunnel::quickTunnelDomain()
{
    const QString domain = UserDefaults::standard().string(domainKey);
    return domain.isEmpty() ? defaultDomain : domain;
}

void JunqiTunnel::start(const QUrl &local, BoardGameKind kind, std::function<void(const QUrl &)> onReady,
                        std::function<void(const QString &)> onFailure)
{
    // QUrl::port() gives -1 when the link names no port, so the port must be explicit. The
    // fragment is required because the public link is built from it.
    if (m_process || local.scheme() != QStringLiteral("http") || local.host() != QStringLiteral("127.0.0.1")
        || local.port() < 0 || !local.hasFragment())
        throw PairingFailure(tunnelUnreachable);
    const std::optional<QString> cloudflared = findCloudflared();
    if (!cloudflared)
        throw PairingFailure(installSentence());

    auto *child = new QProcess(this);
    child->setProgram(QStringLiteral("/bin/sh"));
    // The argument after the script becomes the shell's $0; "$@" therefore begins with the
    // cloudflared path. The empty configuration file keeps the user's own settings out, and
    // metrics port 0 lets the system choose a free one.
    child->setArguments({QStringLiteral("-c"), watchdogScript, QStringLiteral("junqi-tunnel"), *cloudflared,
                         QStringLiteral("tunnel"), QStringLiteral("--config"), QStringLiteral("/dev/null"),
                         QStringLiteral("--no-autoupdate"), QStringLiteral("--metrics"), QStringLiteral("127.0.0.1:0"),
                         QStringLiteral("--url"), QStringLiteral("http://127.0.0.1:") + QString::number(local.port())});
    // Both output streams reach readOutput, whichever one cloudflared logs to.
    child->setProcessChannelMode(QProcess::MergedChannels);
    // The shell also ends when this program dies; its watcher then stops cloudflared.
    child->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The child is its own context here, so it is still deleted after this tunnel object is gone.
    // The next connection ends with this object, and fail ignores a child that stop has already
    // let go.
    connect(child, &QProcess::finished, child, &QObject::deleteLater);
    connect(child, &QProcess::finished, this,
            [this, child] { fail(child, QStringLiteral("公网连接已断开，请重新生成邀请链接。")); });
    child->start();
    // A process that fails to start does not emit finished, so it is deleted here. No member has
    // been set yet, which leaves the tunnel free for another start.
    if (!child->waitForStarted()) {
        const QString error = child->errorString();
        child->disconnect();
        child->deleteLater();
        throw PairingFailure(error);
    }
    m_process = child;
    m_onReady = std::move(onReady);
    m_onFailure = std::move(onFailure);
    auto reading = std::make_shared<Reading>();
    // Kept encoded because readOutput puts it back with StrictMode, which does not repair
    // unencoded characters.
    reading->fragment = local.fragment(QUrl::FullyEncoded);
    reading->title = kind.pageTitle();
    connect(child, &QProcess::readyReadStandardOutput, this, [this, child, reading] { readOutput(child, reading); });
    // A timer does not count the time the computer sleeps: the deadline is checked each
    // second on the continuous clock instead.
    const double deadline = Clock::current().continuousTime() + attemptSeconds;
    m_timeout = new QTimer(this);
    connect(m_timeout, &QTimer::timeout, this, [this, child, deadline] {
        if (Clock::current().continuousTime() >= deadline)
            fail(child, QStringLiteral("公网连接超时，请检查这台电脑的网络后重试。"));
    });
    // This deadline is also what ends the probe retries, which have no limit of their own.
    m_timeout->start(1000);
}

void JunqiTunnel::readOutput(QProcess *child, const std::shared_ptr<Reading> &reading)
{
    static const QString pattern = QStringLiteral("https://[a-z0-9-]+\\.%1\\b");
    const QRegularExpression address(pattern.arg(QRegularExpression::escape(quickTunnelDomain())));
    // The output is drained for the child's whole life; lines after the probe started are dropped.
    while (child->canReadLine()) {
        const QString line = QString::fromUtf8(child->readLine());
        if (m_process != child || reading->probing)
            continue;
        if (const QRegularExpressionMatch match = address.match(line); match.hasMatch()) {
            const QUrl found(match.captured() + QLatin1Char('/'), QUrl::StrictMode);
            reading->address = found.isValid() ? std::optional(found) : std::nullopt;
        }
        if (line.contains(QStringLiteral("Registered tunnel connection")))
            reading->registered = true;
        // The address and the registration may come in either order and on different lines; both
        // are needed before a probe makes sense.
        if (!reading->address || !reading->registered)
            continue;
        QUrl link = *reading->address;
        link.setFragment(reading->fragment, QUrl::StrictMode);
        if (!link.isValid())
            continue;
        // Set before the probe so that further lines cannot start a second one. An invalid link
        // above leaves it false, and a later line may try again.
        reading->probing = true;
        probe(child, link, reading->title);
    }
}

void JunqiTunnel::probe(QProcess *child, const QUrl &address, const QString &title)
{
    if (m_process != child)
        return;
    QNetworkRequest request(address);
    // A cached answer would not prove that the tunnel works now. The request leaves out the
    // fragment, as HTTP does, while the address kept for onReady retains it.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A silent attempt ends as an error after 5 seconds and is retried a second later: about 15
    // such attempts fit into the 90 seconds.
    request.setTransferTimeout(5000);
    QNetworkReply *reply = m_network->get(request);
    m_probe = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, child, reply, address, title] { probeAnswered(child, reply, address, title); });
}

void JunqiTunnel::probeAnswered(QProcess *child, QNetworkReply *reply, const QUrl &address, const QString &title)
{
    reply->deleteLater();
    if (m_process != child)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply may already be closed, and a closed device must not be read.
    const QString page = reply->isOpen() ? QString::fromUtf8(reply->readAll()) : QString();
    // Status 200 alone is not enough, since another page could answer at this address; the title
    // ties the answer to this game.
    if (reply->error() == QNetworkReply::NoError && status == 200
        && page.contains(QStringLiteral("<title>") + title + QStringLiteral("</title>"))) {
        // From here on the tunnel has no deadline. A later exit of the child still reaches
        // onFailure, so a failure can follow success.
        if (m_timeout) {
            m_timeout->stop();
            m_timeout->deleteLater();
        }
        m_timeout.clear();
        if (m_onReady)
            m_onReady(address);
        return;
    }
    // Errors, other statuses and wrong pages are all retried, because a new address may take a
    // while to answer.
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this, child, address, title, timer = m_retry.data()] {
        timer->deleteLater();
        probe(child, address, title);
    });
    m_retry->start(1000);
}

void JunqiTunnel::fail(QProcess *child, const QString &sentence)
{
    if (m_process != child || !child)
        return;
    // Copied because stop clears the member. Calling it after stop lets the callback start a new
    // tunnel at once.
    const auto onFailure = m_onFailure;
    stop();
    if (onFailure)
        onFailure(sentence);
}

void JunqiTunnel::stop()
{
    // Cleared first: an aborted probe answers at once, and must find its child no longer current.
    QProcess *child = m_process;
    m_process.clear();
    for (QTimer *task : {m_timeout.data(), m_retry.data()}) {
        if (task) {
            task->stop();
            task->deleteLater();
        }
    }
    m_timeout.clear();
    m_retry.clear();
    // The pointer is null once an answered reply has been deleted, so only a reply that still
    // exists is aborted.
    if (m_probe)
        m_probe->abort();
    m_probe.clear();
    m_onReady = nullptr;
    m_onFailure = nullptr;
    if (child) {
        // The end of the watchdog's input stops cloudflared; the shell then exits, on its own
        // time: the process object outlives the tunnel until then.
        child->setParent(nullptr);
        child->closeWriteChannel();
    }
}

} // namespace kivora
