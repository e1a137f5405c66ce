#pragma once

#include "KivoraCore/Activity/ActivityFilter.h"
#include "KivoraCore/Activity/FamilyActivityEvent.h"
#include "KivoraCore/FamilyActivity/UnreadableActivityEvent.h"
#include "KivoraCore/Wallet/DateInterval.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace kivora {

class Database;
class DatabaseQueue;

/// One child as the parents' archive knows it: a household child, or a computer's local
/// profile where no child is known, with the name of its latest event.
struct ArchivedActivityChild {
    QUuid id;
    /// "孩子档案" when the latest event carries no name.
    QString name;

    bool operator==(const ArchivedActivityChild &) const = default;
};

/// The parents' side archive of the activity events the household's computers publish:
/// one SQLite file per family ("<family>.sqlite", upper-case id) with the events, which
/// computer profile stands for which child, and each computer's download position.
/// Events once stored are never changed; a page of events is stored together with its
/// position. Every call is one transaction on the file's own queue and blocks its caller;
/// any thread.
class ParentActivityArchive {
public:
    /// Whose events a query asks for: every event, those of no child, or one child (a
    /// household child id, or a computer profile id where no child is known).
    class Subject {
    public:
        enum class Kind { all, device, child };
        static Subject all() { return Subject(Kind::all, {}); }
        static Subject device() { return Subject(Kind::device, {}); }
        static Subject child(const QUuid &id) { return Subject(Kind::child, id); }
        Kind kind() const { return m_kind; }
        QUuid id() const { return m_id; }
        bool operator==(const Subject &) const = default;

    private:
        Subject(Kind kind, const QUuid &id) : m_kind(kind), m_id(id) {}
        Kind m_kind;
        QUuid m_id;
    };

    /// A page of events, newest first, and the rows skipped because their stored event no
    /// longer reads.
    struct Events {
        QList<FamilyActivityEvent> events;
        QList<UnreadableActivityEvent> unreadable;
    };

    /// Opens (creating the folder and the file) the archive of `family` in `folder` and
    /// brings its tables up to date. Throws FileError or DatabaseError; no archive then.
    ParentActivityArchive(const QUuid &family, const QString &folder);
    ~ParentActivityArchive();

    QUuid family() const { return m_family; }
    QString path() const;

    /// The position stored with the last page of `device`, or none.
    std::optional<QByteArray> position(const QUuid &device) const;
    /// Stores a page of `device`'s events (an event already there is kept as it is) with the
    /// computer's new position, all or nothing. PairingFailure "日志归属不一致。" for an event
    /// of another family or computer.
    void store(const QList<FamilyActivityEvent> &events, const QUuid &device, const QByteArray &token);
    /// The children that appear in events with a profile, by the name of their latest event
    /// and then by id text.
    QList<ArchivedActivityChild> children() const;
    /// At most `limit` events of `subject` admitted by `filter` within `interval` (start
    /// included, end excluded), newest first; equal times by computer, then event id.
    Events events(const Subject &subject, const ActivityFilter &filter, const std::optional<DateInterval> &interval,
                  qint64 limit) const;

private:
    static void prepareSchema(Database &db);

    QUuid m_family;
    std::unique_ptr<DatabaseQueue> m_queue;
};

} // namespace kivora
