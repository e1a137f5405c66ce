#pragma once

#include "KivoraPlatform/CrashReporting/CrashReporterOptions.h"

#include <QString>

#include <functional>

namespace kivora {

/// What the program's owner of crash reporting uses of the client; CrashReporter is the
/// real one.
class CrashReportingClient {
public:
    using Configure = std::function<void(CrashReporterOptions &)>;

    virtual ~CrashReportingClient() = default;

    /// Starts the client with the settings `configure` fills in (called synchronously).
    virtual void start(const Configure &configure) = 0;
    virtual bool isRunning() const = 0;
    /// Captures an error of `domain` with `code` and nothing else about it.
    virtual void captureError(const QString &domain, qint64 code) = 0;
    /// Stops catching crashes and sending; nothing is sent until the next start.
    virtual void close() = 0;
};

} // namespace kivora
