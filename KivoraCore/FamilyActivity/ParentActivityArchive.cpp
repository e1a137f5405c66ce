/*
 * Keeps a family's downloaded activity events in an SQLite file and answers the queries behind
 * their history. store() writes a page of events together with the device's download position, and
 * position() gives that token back for the next download. The payload column holds the full event
 * as JSON, while the other columns repeat parts of it for filtering and sorting. The link table
 * remembers which child a device's profile belongs to, and children() and events() use the same
 * COALESCE expression over it, so both must change together.
 */
#include "KivoraCore/FamilyActivity/ParentActivityArchive.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Database/DatabaseQueue.h"
#include "KivoraCore/Database/Row.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QDir>

#include <cerrno>

namespace kivora {

namespace {

const QString archiveDefaultName = QStringLiteral("孩子档案");

// A missing id becomes SQL NULL, which the COALESCE and IS NULL tests in the queries depend on.
std::optional<QString> archiveUuidText(const std::optional<QUuid> &id)
{
    return id ? std::optional<QString>(uuidText(*id)) : std::nullopt;
}

FamilyActivityEvent decodeArchivedEvent(const QByteArray &payload)
{
    return FamilyActivityEvent::fromJson(Json::parse(payload));
}

QString archiveFailureText(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

} // namespace

ParentActivityArchive::ParentActivityArchive(const QUuid &family, const QString &folder) : m_family(family)
{
    // mkpath() also succeeds when the folder exists. It reports no cause on failure, so the error
    // carries a fixed EACCES.
    if (!QDir().mkpath(folder))
        throw FileError(folder, QStringLiteral("Cannot create the archive folder %1").arg(folder), EACCES);
    const QString file = QDir(folder).filePath(uuidText(family) + QStringLiteral(".sqlite"));
    m_queue = std::make_unique<DatabaseQueue>(file);
    // Runs before the constructor returns, so the other methods can take the tables and the module
    // column for granted.
    m_queue->write([](Database &db) { prepareSchema(db); });
}

// Defined here, where DatabaseQueue is a complete type, as unique_ptr needs that to delete it.
ParentActivityArchive::~ParentActivityArchive() = default;

QString ParentActivityArchive::path() const
{
    return m_queue->path();
}

void ParentActivityArchive::prepareSchema(Database &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS event(device TEXT NOT NULL, id TEXT NOT NULL, time REAL NOT NULL, "
                              "profile TEXT, child TEXT, name TEXT, payload BLOB NOT NULL, module TEXT NOT NULL, "
                              "PRIMARY KEY(device, id))"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS history ON event(time DESC, device, id)"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS link(device TEXT NOT NULL, profile TEXT NOT NULL, "
                              "child TEXT NOT NULL, PRIMARY KEY(device, profile))"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS position(device TEXT PRIMARY KEY, token BLOB NOT NULL)"));
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so an older file has to be
    // examined for the column.
    bool hasModule = false;
    for (const Row &column : db.fetchAll(QStringLiteral("PRAGMA table_info(event)")))
        hasModule = hasModule || column.text("name") == u"module";
    if (!hasModule) {
        // A file from before the module column: fill it from each stored event. A row whose
        // event no longer reads keeps no module, so it stays listed under "all" but the file
        // still opens.
        db.execute(QStringLiteral("ALTER TABLE event ADD COLUMN module TEXT"));
        for (const Row &row : db.fetchAll(QStringLiteral("SELECT rowid, payload FROM event ORDER BY rowid"))) {
            try {
                const QString module = decodeArchivedEvent(row.blob(1)).module().rawValue();
                db.execute(QStringLiteral("UPDATE event SET module=? WHERE rowid=?"), {module, row.integer(0)});
            } catch (const std::exception &) {
            }
        }
    }
    // Has to follow the ALTER TABLE above, because in an older file the column it names does not
    // exist before that.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS moduleHistory ON event(module,time DESC,device,id)"));
}

// No value means that no page of this device has been stored yet, and the download then starts
// from the beginning.
std::optional<QByteArray> ParentActivityArchive::position(const QUuid &device) const
{
    return m_queue->read([&](Database &db) -> std::optional<QByteArray> {
        const std::optional<Row> row =
            db.fetchOne(QStringLiteral("SELECT token FROM position WHERE device=?"), {uuidText(device)});
        return row ? std::optional<QByteArray>(row->blob(0)) : std::nullopt;
    });
}

// Events and token go through one write() call, with the token last. An event of another family or
// device throws before the token is reached, so the position does not move past a refused page.
void ParentActivityArchive::store(const QList<FamilyActivityEvent> &events, const QUuid &device, const QByteArray &token)
{
    const QString deviceText = uuidText(device);
    m_queue->write([&](Database &db) {
        for (const FamilyActivityEvent &event : events) {
            if (event.family != m_family || event.device != device)
                throw PairingFailure(QStringLiteral("日志归属不一致。"));
            // The first copy of a (device, id) pair stays, so a page that is downloaded again
            // changes nothing.
            db.execute(QStringLiteral("INSERT OR IGNORE INTO event(device,id,time,profile,child,name,payload,module) "
                                      "VALUES(?,?,?,?,?,?,?,?)"),
                       {deviceText, event.id, event.date.unixSeconds(), archiveUuidText(event.profile),
                        archiveUuidText(event.child), event.childName, Json::serialize(event.toJson()),
                        event.module().rawValue()});
            // Learned from events that name both ids, and used for events of the same device that
            // carry just the profile. The first child stored for a (device, profile) pair stays.
            if (event.profile && event.child)
                db.execute(QStringLiteral("INSERT OR IGNORE INTO link VALUES(?,?,?)"),
                           {deviceText, uuidText(*event.profile), uuidText(*event.child)});
        }
        db.execute(QStringLiteral("INSERT OR REPLACE INTO position VALUES(?,?)"), {deviceText, token});
    });
}

// An event's subject is its own child, else the child linked to its profile, else the profile
// itself. With a link from profile P to child C on one device, an event there with P alone counts
// for C; without the link P is listed as a child of its own. MAX(e.time) also makes SQLite take
// e.name from the newest row of each group, so the latest name is shown.
QList<ArchivedActivityChild> ParentActivityArchive::children() const
{
    return m_queue->read([](Database &db) {
        QList<ArchivedActivityChild> children;
        for (const Row &row :
             db.fetchAll(QStringLiteral("SELECT COALESCE(e.child,l.child,e.profile) AS subject, e.name, MAX(e.time) "
                                        "FROM event e LEFT JOIN link l ON l.device=e.device AND l.profile=e.profile "
                                        "WHERE e.profile IS NOT NULL GROUP BY subject ORDER BY e.name, subject"))) {
            // Text that is not a UUID parses to a null id, and the entry is left out.
            const QUuid id(row.text(0));
            if (!id.isNull())
                children.append({id, row.isNull(1) ? archiveDefaultName : row.text(1)});
        }
        return children;
    });
}

// Builds the WHERE clause from the parts that are set. Each part appends its arguments together
// with its placeholders, so the two orders match; a new condition has to do the same.
ParentActivityArchive::Events ParentActivityArchive::events(const Subject &subject, const ActivityFilter &filter,
                                                            const std::optional<DateInterval> &interval,
                                                            qint64 limit) const
{
    QStringList conditions;
    std::vector<SqlValue> arguments;
    switch (subject.kind()) {
    case Subject::Kind::child:
        conditions << QStringLiteral("COALESCE(e.child,l.child,e.profile)=?");
        arguments.emplace_back(uuidText(subject.id()));
        break;
    case Subject::Kind::device:
        // Events of the computer itself, which name neither a profile nor a child.
        conditions << QStringLiteral("e.profile IS NULL AND e.child IS NULL");
        break;
    case Subject::Kind::all:
        break;
    }
    if (filter.kind() != ActivityFilter::Kind::all) {
        QStringList marks;
        for (const ActivityModule module : filter.modules()) {
            marks << QStringLiteral("?");
            arguments.emplace_back(module.rawValue());
        }
        // Two modules give "e.module IN (?,?)". An empty list gives "IN ()", which SQLite accepts
        // and which matches no row. A row whose module is NULL matches no list.
        conditions << QStringLiteral("e.module IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (interval) {
        // The end is exclusive, so with adjoining intervals an event exactly on the boundary falls
        // into the later one and is not counted twice.
        conditions << QStringLiteral("e.time >= ? AND e.time < ?");
        arguments.emplace_back(interval->start.unixSeconds());
        arguments.emplace_back(interval->end().unixSeconds());
    }
    // The link table's key is (device, profile), so the join finds at most one row and cannot
    // repeat an event.
    QString sql = QStringLiteral("SELECT e.payload, e.device, e.id FROM event e "
                                 "LEFT JOIN link l ON l.device=e.device AND l.profile=e.profile ");
    if (!conditions.isEmpty())
        sql += QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Device and id settle ties between equal times, which keeps the cut made by LIMIT the same
    // from call to call.
    sql += QStringLiteral(" ORDER BY e.time DESC, e.device, e.id LIMIT ?");
    // Must be the last argument, since LIMIT holds the last placeholder; SQLite reads a negative
    // value as no limit.
    arguments.emplace_back(limit);
    const StatementArguments bound(std::move(arguments));
    return m_queue->read([&](Database &db) {
        Events page;
        for (const Row &row : db.fetchAll(sql, bound)) {
            try {
                page.events.append(decodeArchivedEvent(row.blob(0)));
            } catch (const std::exception &failure) {
                // An event that does not decode is listed by device and id instead of failing the
                // page. It still uses up one row of the limit: with a limit of 50 and 2 unreadable
                // rows, at most 48 events come back.
                page.unreadable.append({QUuid(row.text(1)), row.text(2), archiveFailureText(failure)});
            }
        }
        return page;
    });
}

} // namespace kivora
