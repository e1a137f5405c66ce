#pragma once

#include "KivoraPlatform/CrashReporting/CrashEvent.h"
#include "KivoraPlatform/CrashReporting/CrashReporterOptions.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kivora {

class CrashReportingClient;
class UserDefaults;

/// The one switch around the crash-reporting client, and the only code that configures it.
///
/// It starts the client at launch unless reports are switched off ("diagnostics.sendReports",
/// on when missing or not a Boolean) or the run is isolated; switching off closes the client
/// and deletes the stored reports. Each failure kind is sent at most once per run, as an
/// error of the kind's domain with code 1 and nothing about the failure itself, and every
/// event is reduced (`scrub`) before it leaves the computer. GUI thread, except `scrub`.
class MacDiagnostics : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)

public:
    enum class Failure { openTrainingStore, saveTrainingResult, writeActivityLog };
    static constexpr std::array<Failure, 3> allFailures{Failure::openTrainingStore, Failure::saveTrainingResult,
                                                        Failure::writeActivityLog};

    static inline const QString sendReportsKey = QStringLiteral("diagnostics.sendReports");
    /// The address events are posted to; nothing is sent while it is not set.
    static inline const QString endpointKey = QStringLiteral("diagnostics.endpoint");

    /// The program's instance over the standard defaults and CrashReporter::shared(), or the
    /// one a test installed.
    static MacDiagnostics &shared();
    /// Makes `diagnostics` (not owned) what `shared()` returns; nullptr restores the
    /// program's instance. For tests.
    static void setShared(MacDiagnostics *diagnostics);

    /// Reads the switch from `defaults`; does not start the client.
    MacDiagnostics(UserDefaults &defaults, CrashReportingClient &client, QObject *parent = nullptr);

    /// "TrainingStoreOpenFailure", "TrainingResultSaveFailure" or "ActivityLogWriteFailure";
    /// also the error domain of its report.
    static QString rawValue(Failure failure);
    /// The kind of exactly one of those texts.
    static std::optional<Failure> failureFromRawValue(QStringView text);

    bool isEnabled() const { return m_enabled; }
    /// The about page's switch: stores the new position, then closes the client and deletes
    /// the stored reports (off), or starts the client (on). The current position changes
    /// nothing.
    Q_INVOKABLE void setEnabled(bool enabled);

    /// Starts the client unless reports are off (then stored reports are deleted), it runs
    /// already, or the run is isolated.
    void start();

    /// Sends `failure` when the client runs and the kind was not sent before in this run;
    /// true when it was sent.
    bool report(Failure failure);
    const QSet<Failure> &reported() const { return m_reported; }

    /// The folder of the reports the client has not sent: "Diagnostics" in the data root.
    static QString reportDirectory();
    /// Deletes that folder with everything in it; errors are ignored.
    static void removeStoredReports();

    /// The client's settings: the endpoint setting, the reports folder, the crash handler,
    /// no wait for uploads at close, and `scrub` as the before-send hook.
    void configure(CrashReporterOptions &options) const;

    /// The event as it may leave the computer, rebuilt from scratch: level, id, time,
    /// release, distribution and environment; the "os" context alone; exceptions typed by a
    /// known name (else "ApplicationException") with that name as value; the crashed, the
    /// current and the exceptions' threads; debug images with bare file names; reduced
    /// stacks. Nothing when the event carries no exception. Any thread.
    static std::optional<CrashEvent> scrub(const CrashEvent &event);
    /// Frames with their addresses, function and in-app flag only; no registers.
    static std::optional<CrashStacktrace> scrubStacktrace(const std::optional<CrashStacktrace> &stacktrace);

signals:
    void isEnabledChanged();

private:
    static bool isIsolatedRun();

    UserDefaults &m_defaults;
    CrashReportingClient &m_client;
    bool m_enabled;
    QSet<Failure> m_reported;
};

} // namespace kivora
