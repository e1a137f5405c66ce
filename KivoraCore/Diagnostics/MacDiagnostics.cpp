/*
 * Starts and stops the crash-reporting client from one stored setting and reduces events before
 * they are sent. start() hands the client a callback that runs configure(), and configure()
 * installs scrub() as the hook an event passes on its way out. report() gives the client named
 * failures, and scrub() later recognises the same names through failureFromRawValue(), so both
 * ends depend on the texts in rawValue(). m_enabled, the stored setting and the report folder have
 * to agree, so setEnabled() changes them in a fixed order.
 */
#include "KivoraCore/Diagnostics/MacDiagnostics.h"

#include "KivoraPlatform/CrashReporting/CrashReporter.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/SystemInfo/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace kivora {

namespace {

MacDiagnostics *installedShared = nullptr;

/// Exception types that may be sent as they are; any other becomes "ApplicationException".
const QStringList &systemExceptionNames()
{
    static const QStringList names{
        "EXC_BAD_ACCESS", "EXC_BAD_INSTRUCTION", "EXC_ARITHMETIC", "EXC_BREAKPOINT", "EXC_CRASH",
        "EXC_GUARD", "SIGABRT", "SIGBUS", "SIGFPE", "SIGILL", "SIGSEGV", "SIGTRAP", "NSRangeException",
        "NSInvalidArgumentException", "NSInternalInconsistencyException"};
    return names;
}

// A failure's raw value passes as well, because report() sends it as the error's name:
// "TrainingStoreOpenFailure" stays, while "std::runtime_error" or a missing type becomes
// "ApplicationException".
QString sendableType(const std::optional<QString> &type)
{
    if (type && (systemExceptionNames().contains(*type) || MacDiagnostics::failureFromRawValue(*type)))
        return *type;
    return QStringLiteral("ApplicationException");
}

// The type is written twice, the second time in place of the exception's own value, so free text
// such as a message with a path is dropped. A missing mechanism leaves `handled` unset rather than
// false.
CrashException scrubException(const CrashException &exception)
{
    const QString type = sendableType(exception.type);
    std::optional<bool> handled;
    if (exception.mechanism)
        handled = exception.mechanism->handled;
    return {type, type, exception.threadId, CrashMechanism{QStringLiteral("generic"), handled},
            MacDiagnostics::scrubStacktrace(exception.stacktrace)};
}

// With thread 1 current, thread 2 crashed and an exception naming thread 5, threads 1, 2 and 5 are
// kept and thread 7 is dropped. An exception without a thread id adds nothing to the set.
QList<CrashThread> scrubThreads(const QList<CrashThread> &threads, const QList<CrashException> &exceptions)
{
    QSet<qint64> exceptionThreads;
    for (const CrashException &exception : exceptions) {
        if (exception.threadId)
            exceptionThreads.insert(*exception.threadId);
    }
    QList<CrashThread> kept;
    for (const CrashThread &thread : threads) {
        if (thread.crashed || thread.current || exceptionThreads.contains(thread.id))
            kept.append({thread.id, std::nullopt, thread.crashed, thread.current,
                         MacDiagnostics::scrubStacktrace(thread.stacktrace)});
    }
    return kept;
}

CrashDebugImage scrubDebugImage(CrashDebugImage image)
{
    if (image.codeFile) {
        // "/Users/ann/Kivora" becomes "Kivora"; a value without a slash stays whole.
        image.codeFile = image.codeFile->section(u'/', -1);
    } else if (const QLatin1StringView key("code_file"); image.otherMembers.contains(key)) {
        // A code file that is no text has no file name to keep.
        image.otherMembers.remove(key);
        image.codeFile = QString();
    }
    return image;
}

QJsonObject operatingSystemContext()
{
    return {{"os", QJsonObject{{"name", SystemInfo::kernelName()}, {"version", SystemInfo::kernelVersion()}}}};
}

} // namespace

MacDiagnostics &MacDiagnostics::shared()
{
    if (installedShared)
        return *installedShared;
    // Created on the first call that finds no installed instance and not deleted, so no destructor
    // runs during exit. That first call also fixes the thread the object belongs to, which
    // configure() asserts.
    static MacDiagnostics *diagnostics = new MacDiagnostics(UserDefaults::standard(), CrashReporter::shared());
    return *diagnostics;
}

void MacDiagnostics::setShared(MacDiagnostics *diagnostics)
{
    installedShared = diagnostics;
}

// Both references are kept, so `defaults` and `client` must outlive this object.
MacDiagnostics::MacDiagnostics(UserDefaults &defaults, CrashReportingClient &client, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_client(client)
    , m_enabled(defaults.optionalBool(sendReportsKey).value_or(true))
{
}

QString MacDiagnostics::rawValue(Failure failure)
{
    // A new kind needs a text here and an entry in `allFailures`; without the entry
    // failureFromRawValue() misses it and scrub() renames its reports to "ApplicationException".
    switch (failure) {
    case Failure::openTrainingStore:
        return QStringLiteral("TrainingStoreOpenFailure");
    case Failure::saveTrainingResult:
        return QStringLiteral("TrainingResultSaveFailure");
    case Failure::writeActivityLog:
        return QStringLiteral("ActivityLogWriteFailure");
    }
    return {};
}

std::optional<MacDiagnostics::Failure> MacDiagnostics::failureFromRawValue(QStringView text)
{
    for (Failure failure : allFailures) {
        if (rawValue(failure) == text)
            return failure;
    }
    return std::nullopt;
}

void MacDiagnostics::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_defaults.set(sendReportsKey, enabled);
    // Must be set before start(), which reads it and would delete the reports instead of starting
    // the client. Listeners of the signal see the new value while the client is still in its old
    // state.
    m_enabled = enabled;
    emit isEnabledChanged();
    if (enabled) {
        start();
        return;
    }
    removeStoredReports();
    m_client.close();
    // Clears whatever reached the folder between the first removal and the end of close().
    removeStoredReports();
    // Forgetting the sent kinds lets each be reported once more after reports are switched on
    // again.
    m_reported.clear();
}

void MacDiagnostics::start()
{
    // Tested before the isolated run, so reports left on disk are deleted in an isolated run too
    // when the switch is off.
    if (!m_enabled) {
        removeStoredReports();
        return;
    }
    if (m_client.isRunning() || isIsolatedRun())
        return;
    m_client.start([this](CrashReporterOptions &options) { configure(options); });
}

bool MacDiagnostics::report(Failure failure)
{
    // A failure that arrives while the client is not running is not marked as sent, so a later one
    // of the same kind can still go out.
    if (!m_client.isRunning() || m_reported.contains(failure))
        return false;
    m_reported.insert(failure);
    m_client.captureError(rawValue(failure), 1);
    return true;
}

QString MacDiagnostics::reportDirectory()
{
    return AppPaths::dataRoot() + QStringLiteral("/Diagnostics");
}

void MacDiagnostics::removeStoredReports()
{
    QDir(reportDirectory()).removeRecursively();
}

void MacDiagnostics::configure(CrashReporterOptions &options) const
{
    Q_ASSERT(QThread::currentThread() == thread());
    options.endpoint = QUrl(m_defaults.optionalString(endpointKey).value_or(QString()));
    options.reportDirectory = reportDirectory();
    options.crashHandler = true;
    options.shutdownTimeout = std::chrono::milliseconds(0);
    // scrub() is static, so the hook holds no pointer to this object and can run on another
    // thread.
    options.beforeSend = &MacDiagnostics::scrub;
}

std::optional<CrashEvent> MacDiagnostics::scrub(const CrashEvent &event)
{
    if (!event.exceptions || event.exceptions->isEmpty())
        return std::nullopt;
    // Starts empty and takes over chosen fields, so a field added to CrashEvent stays out of
    // reports until it is copied here.
    CrashEvent reduced;
    reduced.level = event.level;
    reduced.eventId = event.eventId;
    reduced.timestamp = event.timestamp;
    reduced.release = event.release;
    reduced.distribution = event.distribution;
    reduced.environment = event.environment;
    // Built from this computer's system information; the contexts the event carried are not read.
    reduced.contexts = operatingSystemContext();
    QList<CrashException> exceptions;
    for (const CrashException &exception : *event.exceptions)
        exceptions.append(scrubException(exception));
    reduced.exceptions = exceptions;
    reduced.stacktrace = scrubStacktrace(event.stacktrace);
    // Threads and debug images that are absent stay absent instead of becoming empty lists.
    if (event.threads)
        reduced.threads = scrubThreads(*event.threads, *event.exceptions);
    if (event.debugImages) {
        QList<CrashDebugImage> images;
        for (const CrashDebugImage &image : *event.debugImages)
            images.append(scrubDebugImage(image));
        reduced.debugImages = images;
    }
    return reduced;
}

std::optional<CrashStacktrace> MacDiagnostics::scrubStacktrace(const std::optional<CrashStacktrace> &stacktrace)
{
    if (!stacktrace)
        return std::nullopt;
    CrashStacktrace reduced;
    for (const CrashFrame &frame : stacktrace->frames)
        reduced.frames.append({frame.instructionAddress, frame.imageAddress, frame.symbolAddress, frame.function,
                               frame.inApp, std::nullopt});
    return reduced;
}

bool MacDiagnostics::isIsolatedRun()
{
    return AppPaths::isIsolated()
        || QCoreApplication::arguments().contains(QLatin1String(AppPaths::isolatedLaunchArgument));
}

} // namespace kivora
