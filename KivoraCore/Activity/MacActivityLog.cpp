/*
 * Builds journal entries, appends them and publishes the state that views watch. record() runs
 * entry(), then append(), which opens the journal through openLog() on first use; an exception on
 * that path ends in reportWriteFailure(), which sets the problem text. The family comes from the
 * profile or from the defaults key that the cloud binding maintains. The setters emit their signal
 * only when the value really changes.
 */
#include "KivoraCore/Activity/MacActivityLog.h"

#include "KivoraCore/Activity/ActivityPageRead.h"
#include "KivoraCore/Diagnostics/MacDiagnostics.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

namespace kivora {

KIVORA_LOGGING_CATEGORY(lcActivityLog, "ActivityLog")

namespace {

// QUuid turns malformed text into the null id, so absent, malformed and null ids all come out as
// absent.
std::optional<QUuid> uuidOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QUuid id(*text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

} // namespace

MacActivityLog &MacActivityLog::shared()
{
    // Held by a pointer that is never deleted, so no destructor runs at exit, when other statics
    // may already be gone.
    static MacActivityLog *log = new MacActivityLog(UserDefaults::standard());
    return *log;
}

MacActivityLog::MacActivityLog(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

MacActivityLog::~MacActivityLog() = default;

const ActivityLog &MacActivityLog::openLog()
{
    if (!m_storage)
        m_storage = std::make_unique<ActivityLog>(ActivityLog::openStandard());
    return *m_storage;
}

ActivityLog::Entry MacActivityLog::entry(const QString &actor, const QString &action,
                                         const QString &detail, const ChildProfile *profile,
                                         ActivityModule module) const
{
    ActivityLog::Entry entry{.date = Date::now(), .actor = actor, .action = action,
                             .detail = detail, .module = module};
    if (profile) {
        entry.profile = profile->id;
        entry.child = profile->child;
        entry.childName = profile->name;
        entry.family = profile->family;
    }
    if (!entry.family)
        entry.family = uuidOf(m_defaults.optionalString(currentFamilyKey));
    // Computed last, after both sources of a family were tried. With a family the mark is false;
    // without one it is true if the first-family key exists, and false on a computer that was
    // never bound.
    entry.localOnly = !entry.family && m_defaults.optionalString(firstFamilyKey).has_value();
    return entry;
}

void MacActivityLog::append(const ActivityLog::Entry &entry)
{
    openLog().append(entry);
}

bool MacActivityLog::record(const QString &actor, const QString &action, const QString &detail,
                            const ChildProfile *profile, ActivityModule module)
{
    try {
        // entry() is called inside the try as well, so its exceptions also become a false result.
        // A success leaves an earlier problem text standing.
        append(entry(actor, action, detail, profile, module));
        return true;
    } catch (const std::exception &failure) {
        reportWriteFailure(failure);
        return false;
    }
}

void MacActivityLog::reportWriteFailure(const std::exception &failure)
{
    const QString text = QString::fromUtf8(failure.what());
    MacDiagnostics::shared().report(MacDiagnostics::Failure::writeActivityLog);
    setProblem(QStringLiteral("有操作日志未能写入：") + text);
    qCCritical(lcActivityLog, "Activity log write failed: %s", qUtf8Printable(text));
}

void MacActivityLog::setProblem(const std::optional<QString> &problem)
{
    // Repeated failures with the same text notify views once. The new value is stored before the
    // signal, so a slot that reads it back sees the new one.
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void MacActivityLog::setSyncProblem(const std::optional<QString> &problem)
{
    if (problem == m_syncProblem)
        return;
    m_syncProblem = problem;
    emit syncProblemChanged();
}

void MacActivityLog::setVideoRevision(int revision)
{
    if (revision == m_videoRevision)
        return;
    m_videoRevision = revision;
    emit videoRevisionChanged();
}

QFuture<QList<ActivityRecord>> MacActivityLog::videoRecords(const QUuid &child)
{
    // The subject is compared with an entry's profile id, so `child` is a ChildProfile's `id`, not
    // its field named `child`.
    const ActivityPageRequest request{.filter = ActivityFilter::module(ActivityModule::videoWatching),
                                      .subject = ActivitySubject::child(child)};
    return readPageInBackground(openLog(), request);
}

} // namespace kivora
