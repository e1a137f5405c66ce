/*
 * Stands in for the real client so that tests can check when it is started, closed or given an
 * error, with nothing sent.
 */
#pragma once

#include "KivoraPlatform/CrashReporting/CrashReportingClient.h"

#include <QStringList>

namespace kivora::test {

/// A crash-reporting client that only notes what it is asked to do.
class FakeCrashClient : public CrashReportingClient {
public:
    void start(const Configure &configure) override
    {
        ++starts;
        // Each start begins from default options, so values from an earlier start cannot hide one
        // that was not set again.
        options = CrashReporterOptions{};
        configure(options);
        running = true;
    }
    bool isRunning() const override { return running; }
    void captureError(const QString &domain, qint64 code) override
    {
        captured.append(domain + u':' + QString::number(code));
    }
    void close() override
    {
        ++closes;
        running = false;
    }

    bool running = false;
    int starts = 0;
    int closes = 0;
    CrashReporterOptions options;
    QStringList captured;
};

} // namespace kivora::test
