// The parents' archive on a real SQLite file.
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/FamilyActivity/ParentActivityArchive.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;
using Subject = ParentActivityArchive::Subject;

namespace {

// Random for each run but shared by the archives opened here and by archiveEvent, because store
// refuses an event whose family differs from the archive's.
const QUuid archiveFamily = QUuid::createUuid();
// The two computer ids are fixed, not random, so that macA sorts before macB and the order of
// events with equal times can be predicted.
const QUuid macA = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000A"));
const QUuid macB = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000B"));
const QUuid profileX = QUuid::createUuid();
const QUuid childX = QUuid::createUuid();

// Builds an event that belongs to archiveFamily, with the time given in Unix seconds. Profile,
// child and name are absent unless passed. The module defaults to childSession, which neither the
// application category filter nor the typing filter of this test selects; passing std::nullopt
// leaves the module to be worked out from the action.
FamilyActivityEvent archiveEvent(const QUuid &device, const QString &id, double unixTime,
                                 std::optional<QUuid> profile = std::nullopt, std::optional<QUuid> child = std::nullopt,
                                 std::optional<QString> name = std::nullopt,
                                 std::optional<ActivityModule> module = ActivityModule::childSession)
{
    FamilyActivityEvent event;
    event.id = id;
    event.family = archiveFamily;
    event.device = device;
    event.profile = profile;
    event.child = child;
    event.childName = name;
    event.date = Date::fromUnixSeconds(unixTime);
    event.actor = QStringLiteral("系统");
    event.action = QStringLiteral("孩子登录");
    event.loggedModule = module;
    return event;
}

// Keeps the order of the events, so a comparison with a list of ids checks the sorting as well as
// the selection.
QStringList idsOf(const QList<FamilyActivityEvent> &events)
{
    QStringList ids;
    for (const FamilyActivityEvent &event : events)
        ids << event.id;
    return ids;
}

} // namespace

// Each test writes pages of events with store and reads them back with events, children and
// position. A page belongs to one computer and carries the position reached there, so both are
// checked together. The last test builds the database file by hand to stand for one written with
// an earlier table layout.
class ParentActivityArchiveTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    // Uses the same path throughout a test, so a second call finds the file the first one wrote.
    // The subfolders are not made beforehand; the archive has to create them itself.
    std::unique_ptr<ParentActivityArchive> open()
    {
        return std::make_unique<ParentActivityArchive>(archiveFamily, m_folder->filePath("archives/family"));
    }

    // Shortcut that reads one page and returns its ids only. It drops the page's unreadable list,
    // so a test that cares about skipped rows must call events directly. The default limit of 100
    // is more than any test here stores.
    QStringList ids(ParentActivityArchive &archive, const Subject &subject, const ActivityFilter &filter = ActivityFilter(),
                    std::optional<DateInterval> interval = std::nullopt, qint64 limit = 100)
    {
        const ParentActivityArchive::Events page = archive.events(subject, filter, interval, limit);
        return idsOf(page.events);
    }

private slots:
    // Qt Test calls this before each test function and each data row. Replacing the pointer
    // deletes the previous folder with its files, so no test sees the rows of another.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    void storesPagesOnceWithTheirPosition()
    {
        auto archive = open();
        QCOMPARE(QFileInfo(archive->path()).fileName(), uuidText(archiveFamily) + ".sqlite");
        // No position is std::nullopt, not an empty byte array, so a computer never read can be
        // told from one with a stored position.
        QCOMPARE(archive->position(macA), std::nullopt);
        // A page without events must still save its position, otherwise the same empty stretch
        // would be asked for again.
        archive->store({}, macA, "t0");
        QCOMPARE(archive->position(macA), std::optional<QByteArray>("t0"));
        const QList<FamilyActivityEvent> page{archiveEvent(macA, "1", 100), archiveEvent(macA, "2", 200)};
        archive->store(page, macA, "t1");
        // Same computer and id as the stored event but another detail, so storing it again meets
        // an existing key. The page is accepted and the position moves to t2, while the row keeps
        // its empty detail.
        FamilyActivityEvent changed = page.first();
        changed.detail = QStringLiteral("改过");
        archive->store({changed, page.last()}, macA, "t2");
        QCOMPARE(archive->position(macA), std::optional<QByteArray>("t2"));
        const QList<FamilyActivityEvent> stored = archive->events(Subject::all(), ActivityFilter(), std::nullopt, 10).events;
        QCOMPARE(idsOf(stored), (QStringList{"2", "1"}));
        QCOMPARE(stored.last().detail, QString()); // the first copy stays
        // Opening again keeps everything.
        archive.reset();
        // The first archive is released before this second one opens the file, so what is read now
        // comes from disk and not from the old object.
        archive = open();
        QCOMPARE(ids(*archive, Subject::all()), (QStringList{"2", "1"}));
    }

    void anEventOfAnotherFamilyOrComputerStoresNothing()
    {
        auto archive = open();
        // The foreign event stands second in its page, after a valid one. A store that wrote row
        // by row without undoing would leave "ok" behind.
        FamilyActivityEvent stranger = archiveEvent(macA, "x", 1);
        stranger.family = QUuid::createUuid();
        QCOMPARE(pairingFailureOf([&] { archive->store({archiveEvent(macA, "ok", 1), stranger}, macA, "t"); }),
                 QStringLiteral("日志归属不一致。"));
        // Here the family is right, but the event names macB while the page is stored for macA.
        QCOMPARE(pairingFailureOf([&] { archive->store({archiveEvent(macB, "b", 1)}, macA, "t"); }),
                 QStringLiteral("日志归属不一致。"));
        // A refused page changes nothing: neither the position nor the valid event "ok" may
        // remain.
        QCOMPARE(archive->position(macA), std::nullopt);
        QCOMPARE(ids(*archive, Subject::all()), QStringList{});
    }

    void subjectsResolveThroughTheProfileLink()
    {
        auto archive = open();
        // A profile without a child first, then the same profile with its child.
        archive->store({archiveEvent(macA, "early", 100, profileX, std::nullopt, std::nullopt),
                        archiveEvent(macA, "device", 150, std::nullopt, std::nullopt),
                        archiveEvent(macA, "late", 200, profileX, childX, QStringLiteral("小明"))},
                       macA, "t");
        // "early" carries only profileX. It counts as the child's because "late" ties profileX to
        // childX, even though "early" comes first in the page.
        QCOMPARE(ids(*archive, Subject::child(childX)), (QStringList{"late", "early"}));
        // The device subject takes events with neither profile nor child, so "early" must not show
        // up here although it was stored without a child.
        QCOMPARE(ids(*archive, Subject::device()), QStringList{"device"});
        QCOMPARE(archive->children(), (QList<ArchivedActivityChild>{{childX, QStringLiteral("小明")}}));
        // A profile of another computer with no name is listed as "孩子档案".
        const QUuid lone = QUuid::createUuid();
        archive->store({archiveEvent(macB, "b1", 300, lone)}, macB, "t");
        const QList<ArchivedActivityChild> children = archive->children();
        QCOMPARE(children.size(), 2);
        // With no child known for the profile, the entry carries the profile's own id and the
        // placeholder name.
        QCOMPARE(children.first(), (ArchivedActivityChild{lone, QStringLiteral("孩子档案")}));
    }

    // A start of -1 means no interval. The rows share the four events stored by the test function:
    // a1 at 100 and a2 at 200 on macA, b1 at 200 and c at 400 on macB.
    void filtersIntervalsAndLimits_data()
    {
        QTest::addColumn<int>("filterKind"); // 0 all, 1 application category, 2 typing module
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything, newest first, ties by computer then id")
            << 0 << -1.0 << -1.0 << qint64(10) << QStringList{"c", "a2", "b1", "a1"};
        QTest::newRow("limit") << 0 << -1.0 << -1.0 << qint64(2) << QStringList{"c", "a2"};
        QTest::newRow("limit 0") << 0 << -1.0 << -1.0 << qint64(0) << QStringList{};
        // Both events at 200 lie on the start and are kept; c at 400 is outside.
        QTest::newRow("start included, end excluded") << 0 << 200.0 << 300.0 << qint64(10) << QStringList{"a2", "b1"};
        // With 100 to 200, a2 and b1 lie exactly on the end and drop out, leaving a1.
        QTest::newRow("end equal to a time") << 0 << 100.0 << 200.0 << qint64(10) << QStringList{"a1"};
        // a1 is logged under the security module, which belongs to the application category.
        QTest::newRow("application category") << 1 << -1.0 << -1.0 << qint64(10) << QStringList{"a1"};
        QTest::newRow("one module") << 2 << -1.0 << -1.0 << qint64(10) << QStringList{"c"};
    }

    void filtersIntervalsAndLimits()
    {
        QFETCH(int, filterKind);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(qint64, limit);
        QFETCH(QStringList, expected);
        auto archive = open();
        archive->store({archiveEvent(macA, "a1", 100, std::nullopt, std::nullopt, std::nullopt, ActivityModule::security),
                        archiveEvent(macA, "a2", 200)},
                       macA, "t");
        archive->store({archiveEvent(macB, "b1", 200), archiveEvent(macB, "c", 400, std::nullopt, std::nullopt, std::nullopt,
                                                                    ActivityModule::typing)},
                       macB, "t");
        const ActivityFilter filter = filterKind == 0 ? ActivityFilter()
            : filterKind == 1                         ? ActivityFilter::category(ActivityCategory::application)
                                                      : ActivityFilter::module(ActivityModule::typing);
        // DateInterval takes a start and a length, not an end: the row 200 to 300 becomes a start
        // of 200 with a length of 100.
        std::optional<DateInterval> interval;
        if (start >= 0)
            interval = DateInterval{Date::fromUnixSeconds(start), end - start};
        QCOMPARE(ids(*archive, Subject::all(), filter, interval, limit), expected);
    }

    void anOldFileIsUpgradedAndAnUnreadableRowIsSkippedNotFatal()
    {
        const QString folder = m_folder->filePath("old");
        // SQLite creates a missing file but not a missing folder.
        QDir().mkpath(folder);
        {
            // The name must be the one the archive derives from the family id, or it would start a
            // new file. The block closes this connection before the archive opens the same file.
            Database db(QDir(folder).filePath(uuidText(archiveFamily) + ".sqlite"));
            db.execute("CREATE TABLE event(device TEXT NOT NULL, id TEXT NOT NULL, time REAL NOT NULL, profile TEXT, "
                       "child TEXT, name TEXT, payload BLOB NOT NULL, PRIMARY KEY(device, id))");
            FamilyActivityEvent logged = archiveEvent(macA, "logged", 300, std::nullopt, std::nullopt, std::nullopt,
                                                      ActivityModule::security);
            // Logged without a module, so the lifecycle filter below can find it only through its
            // action.
            FamilyActivityEvent classified = archiveEvent(macA, "classified", 200, std::nullopt, std::nullopt,
                                                          std::nullopt, std::nullopt);
            classified.action = QStringLiteral("应用启动");
            for (const FamilyActivityEvent &event : {logged, classified})
                db.execute("INSERT INTO event VALUES(?,?,?,NULL,NULL,NULL,?)",
                           {uuidText(macA), event.id, event.date.unixSeconds(), Json::serialize(event.toJson())});
            // Cut-off JSON with a time of 250, between the two good rows at 300 and 200. Reading
            // must get past it to reach "classified".
            db.execute("INSERT INTO event VALUES(?,?,?,NULL,NULL,NULL,?)",
                       {uuidText(macA), "broken", 250.0, QByteArray("{\"id\":")});
        }
        ParentActivityArchive archive(archiveFamily, folder);
        // The table above has no module column, so these filters work only if opening the archive
        // has classified the rows already there.
        QCOMPARE(ids(archive, Subject::all(), ActivityFilter::module(ActivityModule::security)), QStringList{"logged"});
        QCOMPARE(ids(archive, Subject::all(), ActivityFilter::module(ActivityModule::lifecycle)), QStringList{"classified"});
        // The row that no longer reads is reported and skipped; the rest of the page is read.
        const ParentActivityArchive::Events page = archive.events(Subject::all(), ActivityFilter(), std::nullopt, 10);
        QCOMPARE(idsOf(page.events), (QStringList{"logged", "classified"}));
        QCOMPARE(page.unreadable.size(), 1);
        QCOMPARE(page.unreadable.first().device, macA);
        QCOMPARE(page.unreadable.first().name, QStringLiteral("broken"));
        // Only the beginning is compared, because the text after the colon is the reason for the
        // failure and may vary.
        QVERIFY(page.unreadable.first().line().startsWith(QStringLiteral("有一条设备日志无法读取，已跳过（broken：")));
    }
};

KIVORA_REGISTER_TEST(ParentActivityArchiveTest)
#include "ParentActivityArchiveTest.moc"
