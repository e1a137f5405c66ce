#pragma once

#include <QSet>
#include <QString>

#include <functional>

namespace kivora {

/// The crash-report switch of this run: which failure kinds were already sent, and the
/// client that sends them. Each kind goes out at most once per run, and only while the
/// crash-reporting client is enabled. Main thread only.
class MacDiagnostics {
public:
    enum class Failure { openTrainingStore, saveTrainingResult, writeActivityLog };

    /// Hands one report (an error of `domain` with `code`) to the crash-reporting client.
    using Sender = std::function<void(const QString &domain, int code)>;

    static MacDiagnostics &shared();

    /// The kind's text: "TrainingStoreOpenFailure", "TrainingResultSaveFailure" or
    /// "ActivityLogWriteFailure"; also the error domain of its report.
    static QString rawValue(Failure failure);

    /// Sends `failure` as an error of its text's domain with code 1 when the client is
    /// enabled and the kind was not reported before in this run; true when it was sent.
    bool report(Failure failure);

    const QSet<Failure> &reported() const { return m_reported; }
    /// Installs the crash-reporting client; an empty sender means reporting is disabled.
    void setSender(Sender sender) { m_sender = std::move(sender); }
    bool enabled() const { return bool(m_sender); }
    /// Forgets what was sent (a new run; tests).
    void reset() { m_reported.clear(); }

private:
    QSet<Failure> m_reported;
    Sender m_sender;
};

} // namespace kivora
