#pragma once

#include "KivoraPlatform/CrashReporting/CrashEvent.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace kivora {

/// The settings of the crash-reporting client, filled in by the owner's configure callback
/// when the client starts. Members not set there keep the defaults below.
struct CrashReporterOptions {
    /// Where events are posted as JSON. Only https, or http to a loopback address, is used;
    /// with no usable endpoint nothing is sent and stored events wait in `reportDirectory`.
    QUrl endpoint;
    /// Private folder (0700, files 0600) of events not sent yet, crash reports included.
    QString reportDirectory;
    /// Whether fatal signals are caught and written as crash reports.
    bool crashHandler = true;
    /// Time an upload may take before it is given up (and retried at a later start).
    std::chrono::milliseconds transferTimeout{30000};
    /// Time `close()` waits for uploads under way; 0 aborts them at once.
    std::chrono::milliseconds shutdownTimeout{2000};
    /// Set on every event; by default the program's name and version when it has a version.
    std::optional<QString> release;
    std::optional<QString> distribution;
    std::optional<QString> environment;
    /// Applied to every event just before it is sent (it may run on any thread): the event
    /// to post instead, or nothing to drop it (its stored copy is deleted).
    std::function<std::optional<CrashEvent>(const CrashEvent &)> beforeSend;
};

} // namespace kivora
