#pragma once

#include "KivoraCore/Activity/ActivityLog.h"
#include "KivoraCore/Activity/ActivityModule.h"
#include "KivoraCore/FamilyCloud/CloudRetryWindow.h"
#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Household/MacActivityBinding.h"

#include <QCoroTask>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

namespace kivora {

struct ChildProfile;
class ChildSession;
class FamilyPairing;
class UserDefaults;

/// The program's one owner of the activity journal: opens "activity.jsonl" once, fills in the
/// fields every writer shares (date, family, local-only mark, child), keeps the last local
/// write problem and the last upload problem for the parent, counts recorded video watches
/// for the watch-history views, and reads the watches back for them. GUI thread only.
class MacActivityLog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)
    Q_PROPERTY(QString syncProblem READ syncProblemText NOTIFY syncProblemChanged)
    Q_PROPERTY(int videoRevision READ videoRevision NOTIFY videoRevisionChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)

public:
    /// The family of the current cloud binding, as upper-case UUID text.
    static inline const QString currentFamilyKey = QStringLiteral("activityLog.currentFamily");
    /// Set once the computer was first bound to a family; never removed.
    static inline const QString firstFamilyKey = QStringLiteral("activityLog.firstFamily");

    /// Journal lines handed to the cloud per upload batch.
    static constexpr qint64 uploadBatchLines = 100;

    static MacActivityLog &shared();

    /// Where the upload into `binding`'s family keeps its cursor:
    /// "activityLog.deviceCursor.<installation>.<family>" (upper-case ids).
    static QString deviceCursorKey(const MacActivityBinding &binding);

    /// A service over `defaults` (the standard store for `shared()`).
    explicit MacActivityLog(UserDefaults &defaults, QObject *parent = nullptr);
    ~MacActivityLog() override;

    UserDefaults &defaults() const { return m_defaults; }

    /// The journal, opened on first use and kept. Throws FileError (folder or file); nothing is
    /// kept after a failure, so the next call tries again.
    const ActivityLog &openLog();

    /// The journal entry of an action, with the shared fields filled in: the profile's family,
    /// else the current binding's; local only when no family results but the computer was bound
    /// before; child, name and id of the profile when there is one.
    ActivityLog::Entry entry(const QString &actor, const QString &action, const QString &detail,
                             const ChildProfile *profile, ActivityModule module) const;

    /// Opens the journal and appends `entry`. Throws what opening or appending throws.
    void append(const ActivityLog::Entry &entry);

    /// Writes one line and never throws: a failure is reported (`reportWriteFailure`) and the
    /// result says whether the line was written.
    bool record(const QString &actor, const QString &action, const QString &detail,
                const ChildProfile *profile, ActivityModule module);

    /// What every writer does when a line could not be written: report the failure kind once
    /// per run to the crash reporter, set `problem`, and log the error.
    void reportWriteFailure(const std::exception &failure);

    const std::optional<QString> &problem() const { return m_problem; }
    QString problemText() const { return m_problem.value_or(QString()); }
    void setProblem(const std::optional<QString> &problem);

    /// Text of the last failed upload into the family's activity zone.
    const std::optional<QString> &syncProblem() const { return m_syncProblem; }
    QString syncProblemText() const { return m_syncProblem.value_or(QString()); }
    void setSyncProblem(const std::optional<QString> &problem);

    /// Raised by one after each recorded watch; watch-history views reload when it moves.
    int videoRevision() const { return m_videoRevision; }
    void setVideoRevision(int revision);

    /// Every video-watching entry of the child profile `child`, newest first, read on the
    /// thread pool. Throws (synchronously) what opening the journal throws; the future
    /// rethrows the reader's errors.
    QFuture<QList<ActivityRecord>> videoRecords(const QUuid &child);

    // --- Upload into the family's activity zone ------------------------------------------

    /// Binds the log to `binding`'s family (a change of family first resets the binding)
    /// and starts an upload pass through `pairing`, unless one runs, the retry window waits
    /// or the session is the isolated test. The pass hands the journal's new lines to the
    /// cloud in batches of `uploadBatchLines` and saves the cursor after each batch the
    /// cloud took; a failure keeps the cursor, notes the retry window and sets
    /// `syncProblem` "操作日志等待同步：…".
    void startCloudSync(const MacActivityBinding &binding, FamilyPairing &pairing);
    /// Forgets the binding: a running pass stops without saving anything, the retry
    /// window opens and `syncProblem` clears. The first family and the cursors stay.
    void resetCloudBinding();
    /// An upload pass is running.
    bool syncing() const { return m_syncTask.has_value(); }
    const CloudRetryWindow &retryWindow() const { return m_retry; }
    /// The session whose profiles the upload reads (the program's own unless set; not owned).
    void setSession(ChildSession *session) { m_session = session; }

signals:
    void syncingChanged();
    void problemChanged();
    void syncProblemChanged();
    void videoRevisionChanged();

private:
    ChildSession &session() const;
    QCoro::Task<> uploadPending(MacActivityBinding binding, QUuid firstFamily, FamilyPairing *pairing, int version,
                                CancellationToken cancel);
    void endPass(int version);

    UserDefaults &m_defaults;
    ChildSession *m_session = nullptr;
    /// Raised by every reset; a pass of an older binding changes nothing.
    int m_bindingVersion = 0;
    /// The running pass's cancellation, while one runs.
    std::optional<CancellationToken> m_syncTask;
    CloudRetryWindow m_retry;
    std::unique_ptr<ActivityLog> m_storage;
    std::optional<QString> m_problem;
    std::optional<QString> m_syncProblem;
    int m_videoRevision = 0;
};

} // namespace kivora
