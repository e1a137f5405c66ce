/*
 * Launches chromium on one page and drives it with JSON messages over a web socket. The
 * constructor only starts the process; attach() must succeed before evaluate() or waitUntil() can
 * get an answer. evaluate() sends a numbered call, the handler connected in the constructor files
 * the reply under that number in m_answers, and evaluate() takes it out again. Waits for the page
 * go through QTest::qWaitFor, which keeps the event loop running so that socket events are
 * delivered meanwhile.
 */
#include "tests/support/HeadlessChromium.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace kivora::test {

HeadlessChromium::HeadlessChromium(const QUrl &page, const QStringList &switches)
{
    m_process.setProgram(QStringLiteral("chromium"));
    // Port 0 lets chromium pick a free port, so parallel runs do not collide; it writes the choice
    // into the profile folder, where attach() reads it.
    m_process.setArguments(QStringList{QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                       QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                       QStringLiteral("--user-data-dir=") + m_profile.path(),
                                       QStringLiteral("--remote-debugging-port=0")}
                           + switches + QStringList{page.toString(QUrl::FullyEncoded)});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its own process group, so that its helper processes end with it; its own
    // temporary folder (the singleton socket) inside the profile.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR only names a folder, so it has to exist before chromium starts.
    QDir(m_profile.path()).mkdir(QStringLiteral("tmp"));
    environment.insert(QStringLiteral("TMPDIR"), m_profile.filePath(QStringLiteral("tmp")));
    m_process.setProcessEnvironment(environment);
    m_process.start();
    // A reply carries the id of its call. Messages without one are protocol events and are
    // dropped.
    QObject::connect(&m_devTools, &QWebSocket::textMessageReceived, [this](const QString &text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains(QStringLiteral("id")))
            m_answers.insert(message.value(QStringLiteral("id")).toInt(), message);
    });
}

HeadlessChromium::~HeadlessChromium()
{
    m_devTools.close();
    // The id has to be read before terminate(), as QProcess gives 0 once the process has ended.
    // The child made itself a group leader, so its process id is also the group id. A 0 skips the
    // group step below, since kill() with 0 would signal the test's own group.
    const pid_t group = pid_t(m_process.processId());
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(5000);
    // The helpers may still write into the profile: end them before it is removed.
    if (group > 0) {
        ::kill(-group, SIGTERM);
        // Signal 0 delivers nothing and only asks whether the group still has a member; kill()
        // fails once the last one is gone.
        if (!QTest::qWaitFor([group] { return ::kill(-group, 0) != 0; }, 5000))
            ::kill(-group, SIGKILL);
        if (!QTest::qWaitFor([group] { return ::kill(-group, 0) != 0; }, 5000))
            qWarning("Chromium's helper processes outlived SIGKILL");
    }
}

bool HeadlessChromium::attach()
{
    QString port;
    // Chromium creates this file once it listens, with the port as its first line: "41235\n"
    // becomes "41235". Each round opens the file afresh until that line is there.
    const bool listening = QTest::qWaitFor([&] {
        QFile active(m_profile.filePath(QStringLiteral("DevToolsActivePort")));
        if (active.open(QIODevice::ReadOnly))
            port = QString::fromUtf8(active.readLine()).trimmed();
        return !port.isEmpty();
    }, 30000);
    if (!listening)
        return false;
    QNetworkAccessManager network;
    QString target;
    // The port can answer before the page is listed, so each round sends a new request. An
    // unusable reply parses to an empty array and simply leads to another round.
    const bool listed = QTest::qWaitFor([&] {
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000)) {
            reply->abort();
            reply->deleteLater();
            return false;
        }
        // Other kinds of target are passed over; with several pages the last one listed is taken.
        for (const QJsonValue entry : QJsonDocument::fromJson(reply->readAll()).array()) {
            if (entry[QStringLiteral("type")].toString() == QStringLiteral("page"))
                target = entry[QStringLiteral("webSocketDebuggerUrl")].toString();
        }
        reply->deleteLater();
        return !target.isEmpty();
    }, 20000);
    if (!listed)
        return false;
    m_devTools.open(QUrl(target));
    return QTest::qWaitFor([this] { return m_devTools.state() == QAbstractSocket::ConnectedState; }, 10000);
}

QJsonValue HeadlessChromium::evaluate(const QString &expression)
{
    // Ids start at 1 and are not reused, so a reply arriving after its call timed out cannot be
    // mistaken for the answer to a later call.
    const int id = ++m_lastID;
    const QJsonObject call{{QStringLiteral("id"), id},
                           {QStringLiteral("method"), QStringLiteral("Runtime.evaluate")},
                           {QStringLiteral("params"), QJsonObject{{QStringLiteral("expression"), expression},
                                                                   {QStringLiteral("returnByValue"), true},
                                                                   {QStringLiteral("awaitPromise"), true}}}};
    m_devTools.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
    if (!QTest::qWaitFor([&] { return m_answers.contains(id); }, 10000))
        return QJsonValue::Null;
    const QJsonObject answer = m_answers.take(id);
    // The outer result belongs to the protocol, the inner one describes the script's value:
    // {"id":3,"result":{"result":{"type":"number","value":7}}} gives 7. A missing member gives an
    // undefined value, while the timeout above gives null.
    return answer[QStringLiteral("result")][QStringLiteral("result")][QStringLiteral("value")];
}

bool HeadlessChromium::waitUntil(const QString &expression, int milliseconds)
{
    // toBool() is true only for a JSON true; a script yielding 1 or "yes" counts as not yet. One
    // evaluate() can itself take 10 seconds, so the wait may run past `milliseconds`.
    return QTest::qWaitFor([&] { return evaluate(expression).toBool(); }, milliseconds);
}

} // namespace kivora::test
