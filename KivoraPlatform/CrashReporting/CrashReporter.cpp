/*
 * Turns crash reports and captured errors into event files in one folder and posts those files to
 * the endpoint. start() converts the reports of earlier runs and then sends; captureError() writes
 * an event and goes through the same sending pass, so the folder acts as the queue. m_uploads ties
 * a reply to its file: sendStoredEvents() uses it to skip files already on their way, and
 * finishUpload() to find the file to delete. m_running gates capturing and sending, while uploads
 * begun before close() may still finish.
 */
#include "KivoraPlatform/CrashReporting/CrashReporter.h"

#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/CrashReporting/CrashHandler.h"
#include "KivoraPlatform/CrashReporting/CrashReportReader.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <exception>

namespace kivora {

KIVORA_LOGGING_CATEGORY(lcCrashReporting, "CrashReporting")

namespace {

std::optional<QString> defaultRelease()
{
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        return std::nullopt;
    return QCoreApplication::applicationName() + u'@' + version;
}

bool isLoopbackHost(const QString &host)
{
    // A host name that is no IP literal makes a null QHostAddress, which is not loopback, so a
    // name other than "localhost" fails here without a DNS lookup.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

/// Whether the upload's result means the event must not be sent again.
bool isSettled(QNetworkReply *reply)
{
    // A reply that never got an HTTP answer has no status attribute, which reads as 0 and falls
    // through both tests, so the event is kept.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300)
        return true;
    // 400 or 404 would come back the same for the same event, so it is given up. 408 and 429 are
    // about the moment and not the event, and 503 lies outside the range: all three keep the file.
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

} // namespace

CrashReporter &CrashReporter::shared()
{
    // Nothing here deletes the instance, so its destructor does not run during static destruction,
    // when Qt objects it relies on may be gone.
    static CrashReporter *reporter = new CrashReporter();
    return *reporter;
}

CrashReporter::CrashReporter(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

CrashReporter::~CrashReporter()
{
    if (m_running)
        CrashHandler::uninstall();
}

void CrashReporter::start(const Configure &configure)
{
    // A second start while running is ignored, and its configure callback is not called.
    if (m_running)
        return;
    m_options = CrashReporterOptions{};
    // Set before configure() runs, so that the callback can replace or clear it.
    m_options.release = defaultRelease();
    configure(m_options);
    if (m_options.reportDirectory.isEmpty() || !AppPaths::ensurePrivateDirectory(m_options.reportDirectory)) {
        qCWarning(lcCrashReporting) << "Crash reports folder unusable; reporting stays off";
        return;
    }
    // A missing handler is not fatal: captured errors and stored events still work without it.
    if (m_options.crashHandler && !CrashHandler::install(m_options.reportDirectory))
        qCWarning(lcCrashReporting) << "Crash handler not installed";
    // Must precede sendStoredEvents(), which returns at once while this is false. Converting comes
    // before sending so that old crash reports leave in this same pass.
    m_running = true;
    convertCrashReports();
    sendStoredEvents();
}

void CrashReporter::close()
{
    if (!m_running)
        return;
    m_running = false;
    CrashHandler::uninstall();
    // A copy of the keys, because abort() emits finished() synchronously and finishUpload() then
    // takes the entry out of m_uploads in the middle of the loop.
    const QList<QNetworkReply *> uploads = m_uploads.keys();
    const auto abortAll = [uploads, this] {
        for (QNetworkReply *reply : uploads) {
            // By the time the timer fires a reply may have finished and been deleted. The lookup
            // compares the pointer without following it, so such a reply is passed over.
            if (m_uploads.contains(reply))
                reply->abort();
        }
    };
    if (m_options.shutdownTimeout.count() <= 0)
        abortAll();
    else
        QTimer::singleShot(m_options.shutdownTimeout, this, abortAll);
}

void CrashReporter::captureError(const QString &domain, qint64 code)
{
    if (!m_running)
        return;
    CrashEvent event;
    event.eventId = CrashEvent::newEventId();
    event.timestamp = Clock::current().wallTime();
    event.level = QStringLiteral("error");
    event.exceptions = QList<CrashException>{
        {domain, QStringLiteral("Code=") + QString::number(code), std::nullopt,
         CrashMechanism{QStringLiteral("error"), true}, std::nullopt}};
    // The event is on disk before any network work, so a failed upload does not lose it. The pass
    // covers the whole folder, so events whose upload failed earlier in this run are tried again
    // too.
    if (storeEvent(event))
        sendStoredEvents();
}

bool CrashReporter::storeEvent(const CrashEvent &event)
{
    CrashEvent stored = event;
    stored.release = m_options.release;
    stored.distribution = m_options.distribution;
    stored.environment = m_options.environment;
    const QString path = m_options.reportDirectory + u'/' + stored.eventId + QLatin1String(eventSuffix);
    try {
        AtomicFile::write(path, QJsonDocument(stored.toJson()).toJson(QJsonDocument::Compact));
        return true;
    } catch (const std::exception &failure) {
        qCWarning(lcCrashReporting) << "Event not stored:" << failure.what();
        return false;
    }
}

void CrashReporter::convertCrashReports()
{
    const QDir folder(m_options.reportDirectory);
    // Time order puts the newest first; Reversed makes it oldest first, so events are stored in
    // the order of the crashes.
    const QStringList reports = folder.entryList({QStringLiteral("*") + QLatin1String(CrashHandler::reportSuffix)},
                                                 QDir::Files, QDir::Time | QDir::Reversed);
    for (const QString &name : reports) {
        const QString path = folder.filePath(name);
        // A report that is no crash report (torn, foreign) is deleted with the rest.
        std::optional<CrashEvent> event;
        try {
            event = CrashReportReader::read(AtomicFile::read(path));
        } catch (const std::exception &failure) {
            qCWarning(lcCrashReporting) << "Crash report unreadable:" << failure.what();
            continue;
        }
        // The report is removed only after its event is stored; when storing fails it stays for
        // the next start. An absent event skips the store and falls through to the removal.
        if (event && !storeEvent(*event))
            continue;
        QFile::remove(path);
    }
}

QStringList CrashReporter::storedEventFiles() const
{
    const QDir folder(m_options.reportDirectory);
    QStringList files;
    for (const QString &name : folder.entryList({QStringLiteral("*") + QLatin1String(eventSuffix)}, QDir::Files,
                                                QDir::Time | QDir::Reversed))
        files.append(folder.filePath(name));
    return files;
}

QList<CrashEvent> CrashReporter::storedEvents() const
{
    QList<CrashEvent> events;
    for (const QString &file : storedEventFiles()) {
        try {
            // Text that is not JSON becomes an empty object, and fromJson() decides whether that
            // yields an event. Files that yield none, or can't be read, are left out without a
            // warning.
            if (const auto event = CrashEvent::fromJson(QJsonDocument::fromJson(AtomicFile::read(file)).object()))
                events.append(*event);
        } catch (const std::exception &) {
        }
    }
    return events;
}

bool CrashReporter::hasUsableEndpoint() const
{
    const QUrl &url = m_options.endpoint;
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https")
        || (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()));
}

void CrashReporter::sendStoredEvents()
{
    if (!m_running || !hasUsableEndpoint())
        return;
    // Comparing strings works because both sides are paths built by storedEventFiles(). Without
    // this check, capturing an error during an upload would post the same file twice.
    const QList<QString> underWay = m_uploads.values();
    for (const QString &file : storedEventFiles()) {
        if (underWay.contains(file))
            continue;
        std::optional<CrashEvent> event;
        try {
            event = CrashEvent::fromJson(QJsonDocument::fromJson(AtomicFile::read(file)).object());
        } catch (const std::exception &failure) {
            qCWarning(lcCrashReporting) << "Stored event unreadable:" << failure.what();
            continue;
        }
        // The hook's result is posted but not written back, so a retried event passes through the
        // hook again from its stored form.
        if (event && m_options.beforeSend)
            event = m_options.beforeSend(*event);
        // Reached both when the file holds no valid event and when the hook dropped it; neither is
        // worth another try. A file that could not be read was kept above.
        if (!event) {
            QFile::remove(file);
            continue;
        }
        upload(file, *event);
    }
}

void CrashReporter::upload(const QString &file, const CrashEvent &event)
{
    QNetworkRequest request(m_options.endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(int(m_options.transferTimeout.count()));
    QNetworkReply *reply = m_network->post(request, QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact));
    m_uploads.insert(reply, file);
    // Connecting after post() loses nothing, since the manager reports completion later from the
    // event loop, when the entry in m_uploads is already there.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishUpload(reply); });
}

void CrashReporter::finishUpload(QNetworkReply *reply)
{
    const QString file = m_uploads.take(reply);
    // This runs inside the reply's own finished() signal, so the reply can't be deleted directly;
    // it stays readable for the lines below.
    reply->deleteLater();
    if (isSettled(reply))
        QFile::remove(file);
    else
        qCInfo(lcCrashReporting) << "Event kept for a later start:" << reply->errorString();
}

} // namespace kivora
