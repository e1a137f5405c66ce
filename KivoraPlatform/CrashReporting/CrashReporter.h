#pragma once

#include "KivoraPlatform/CrashReporting/CrashReportingClient.h"

#include <QHash>
#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;

namespace kivora {

/// The crash-reporting client of the program.
///
/// Started, it catches fatal signals (CrashHandler) into reports in the reports folder and
/// keeps captured errors there as events (".event", JSON). At every start the crash reports
/// of earlier runs become events too, and every stored event is sent: the before-send hook
/// runs on it, the result is posted as JSON to the endpoint, and the stored copy is deleted
/// once the endpoint accepted it (2xx) or refused it for good (4xx other than 408 and 429).
/// Events the hook drops are deleted unsent. Anything else (no endpoint, no network, a
/// server error, the transfer timeout) leaves the event for a later start. GUI thread.
class CrashReporter : public QObject, public CrashReportingClient {
    Q_OBJECT

public:
    static constexpr const char *eventSuffix = ".event";

    /// The program's client.
    static CrashReporter &shared();

    explicit CrashReporter(QObject *parent = nullptr);
    ~CrashReporter() override;

    void start(const Configure &configure) override;
    bool isRunning() const override { return m_running; }
    /// Stores an error event (level "error", one exception of type `domain`, value
    /// "Code=<code>", mechanism "error", handled) and sends what is stored.
    void captureError(const QString &domain, qint64 code) override;
    void close() override;

    /// The settings of the current or last start.
    const CrashReporterOptions &options() const { return m_options; }
    /// The events waiting in the reports folder, oldest file first.
    QList<CrashEvent> storedEvents() const;

private:
    void convertCrashReports();
    void sendStoredEvents();
    void upload(const QString &file, const CrashEvent &event);
    void finishUpload(QNetworkReply *reply);
    bool storeEvent(const CrashEvent &event);
    bool hasUsableEndpoint() const;
    QStringList storedEventFiles() const;

    CrashReporterOptions m_options;
    bool m_running = false;
    QNetworkAccessManager *m_network;
    /// Uploads under way and the stored file each one sends.
    QHash<QNetworkReply *, QString> m_uploads;
};

} // namespace kivora
