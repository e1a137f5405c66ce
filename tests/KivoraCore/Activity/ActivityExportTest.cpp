/*
 * Exercises ActivityLog::eventsAfter, which turns the journal lines behind a cursor into events
 * for one family. The cursor is a byte offset with a fingerprint of the bytes before it; handing
 * each batch's cursor to the next call walks the journal until no batch comes back. The calls
 * pass, in order, the cursor, the family to export, the installation, the family the computer was
 * first bound to, the known profiles and the limit. Slots write their own journal bytes, so
 * offsets and hashes can be computed from the same data.
 */
#include "KivoraCore/Activity/ActivityLog.h"
#include "KivoraCore/Activity/ActivityLogCursor.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Activity/ActivityTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace kivora;
using kivora::test::json;

namespace {

// Pads n with zeros to the twelve digits of the last group, so exportID(9) ends in 000000000009.
// Decimal digits are also valid hex digits, so the text parses as a UUID.
QUuid exportID(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

const QUuid exportFamily = exportID(1);
const QUuid otherFamily = exportID(2);
const QUuid installation = exportID(3);
const QUuid profileWithFamily = exportID(4);
const QUuid profileWithoutFamily = exportID(5);
// The child's id within the family, deliberately different from the profile's own id so that a
// mix-up shows.
const QUuid householdChild = exportID(6);

QByteArray uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUtf8();
}

// Leaves out the line feed, so that callers can add it, omit it or count it in an offset. Lines
// differ only in the number, so numbers with equally many digits give lines of equal length. The
// json helper allows single quotes where JSON needs double ones.
QByteArray exportLine(int number)
{
    return json("{'date':'2024-03-10T08:30:00Z','actor':'系统','action':'应用启动','detail':'")
        + QByteArray::number(number) + json("'}");
}

// One profile is linked to a family and a child, the other to neither, which covers both ways a
// line can find its family through its profile.
QList<ChildProfile> exportProfiles()
{
    ChildProfile linked = ChildProfile::make(profileWithFamily, QStringLiteral("小明"));
    linked.family = exportFamily;
    linked.child = householdChild;
    return {linked, ChildProfile::make(profileWithoutFamily, QStringLiteral("小红"))};
}

} // namespace

class ActivityExportTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each slot and each data row, so none of them sees a journal
    // written by another.
    void init() { m_journal = std::make_unique<kivora::test::JournalFile>(); }

    void backlogComesInBatchesUpToTheLimit()
    {
        QByteArray journal;
        for (int number = 0; number < 250; ++number)
            journal += exportLine(number) + '\n';
        QVERIFY(m_journal->write(journal));
        const ActivityLog log = m_journal->log();

        // An empty cursor means reading from the start of the journal.
        std::optional<ActivityLogCursor> cursor;
        QList<qsizetype> sizes;
        QStringList details;
        while (const std::optional<ActivityLog::ExportBatch> batch =
                   log.eventsAfter(cursor, exportFamily, installation, exportFamily, {}, 100)) {
            sizes.append(batch->events.size());
            for (const FamilyActivityEvent &event : batch->events)
                details.append(event.detail);
            // Without this step each call would return the same first batch and the loop would not
            // end.
            cursor = batch->cursor;
        }
        // 250 lines at a limit of 100 give two full batches and a rest of 50; the fourth call
        // returns nothing and ends the loop.
        QCOMPARE(sizes, (QList<qsizetype>{100, 100, 50}));
        QCOMPARE(details.size(), 250);
        QCOMPARE(details.constFirst(), QStringLiteral("0"));
        QCOMPARE(details.constLast(), QStringLiteral("249"));
        // The last cursor stands behind the final line feed, at the end of the file.
        QCOMPARE(cursor->offset, journal.size());
    }

    // Nothing new is reported as no batch at all, which callers can tell from a batch without
    // events.
    void emptyJournalHasNothingNew()
    {
        QVERIFY(m_journal->write({}));
        QCOMPARE(m_journal->log().eventsAfter(std::nullopt, exportFamily, installation, exportFamily, {}, 100),
                 std::nullopt);
    }

    // A line still being written has no line feed yet. The cursor stops in front of it, so the
    // fragment is not lost and can be read once it is complete.
    void tornLastLineWaitsForItsLineFeed()
    {
        const QByteArray complete = exportLine(0) + '\n';
        QVERIFY(m_journal->write(complete + "{\"date\":"));
        const std::optional<ActivityLog::ExportBatch> batch =
            m_journal->log().eventsAfter(std::nullopt, exportFamily, installation, exportFamily, {}, 100);
        QVERIFY(batch);
        QCOMPARE(batch->events.size(), 1);
        QCOMPARE(batch->cursor.offset, complete.size());
        QCOMPARE(m_journal->log().eventsAfter(batch->cursor, exportFamily, installation, exportFamily, {}, 100),
                 std::nullopt);
    }

    // A cursor that does not fit the journal is dropped and reading starts over. With two lines in
    // the journal, one exported event means the cursor was used and two mean a fresh start.
    void untrustedCursorStartsAgain_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("matchingFingerprint");
        QTest::addColumn<int>("exported");
        // The extra byte is the line feed, so this offset is where the second line begins.
        const qint64 firstLine = exportLine(0).size() + 1;
        QTest::newRow("fitting cursor continues") << firstLine << true << 1;
        QTest::newRow("offset beyond the end") << firstLine * 5 << true << 2;
        QTest::newRow("fingerprint of other bytes") << firstLine << false << 2;
    }

    void untrustedCursorStartsAgain()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, matchingFingerprint);
        QFETCH(int, exported);
        const QByteArray journal = exportLine(0) + '\n' + exportLine(1) + '\n';
        QVERIFY(m_journal->write(journal));
        // Three copies of the journal hold six lines, enough bytes to build a cursor five lines
        // in, past the end of the real two-line file. For the offset of one line the preceding
        // bytes are the same as in the real journal, so that fingerprint fits.
        ActivityLogCursor cursor = ActivityLogCursor::at(journal + journal + journal, offset);
        if (!matchingFingerprint)
            cursor.fingerprint = Crypto::sha256("another journal");
        const std::optional<ActivityLog::ExportBatch> batch =
            m_journal->log().eventsAfter(cursor, exportFamily, installation, exportFamily, {}, 100);
        QVERIFY(batch);
        QCOMPARE(batch->events.size(), exported);
    }

    void cursorComparesOnlyTheBytesJustBeforeIt()
    {
        QByteArray journal;
        for (int number = 10; number < 30; ++number) // lines of one length
            journal += exportLine(number) + '\n';
        QVERIFY(m_journal->write(journal));
        // The offset lies behind fifteen lines, numbers 10 to 24, which leaves 25 to 29 as the
        // five events expected below.
        const qint64 offset = (exportLine(10).size() + 1) * 15;
        const ActivityLogCursor cursor = ActivityLogCursor::at(journal, offset);
        // At most 512 bytes before the offset are hashed. Fifteen lines are longer than that, so
        // the first line lies outside the window.
        QCOMPARE(cursor.fingerprint, Crypto::sha256(journal.mid(offset - 512, 512)));

        // Earlier bytes changed (a different first line of the same length) keep the cursor.
        QByteArray changed = journal;
        // Turns the detail "10" into "90": the search finds the opening quote and the next byte is
        // the digit. The length must not change, or the offset would point into the middle of a
        // line.
        changed[changed.indexOf("\"10\"") + 1] = '9';
        QVERIFY(m_journal->write(changed));
        QCOMPARE(m_journal->log().eventsAfter(cursor, exportFamily, installation, exportFamily, {}, 100)->events.size(), 5);
        QCOMPARE(ActivityLogCursor::at(journal, 0).fingerprint, Crypto::sha256(QByteArray()));
    }

    // A line belongs to its own family if it names one, else to its profile's family, else to the
    // family the computer was first bound to. A local-only line goes to nobody, even where the
    // last rule would apply.
    void linesFindTheirFamily_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QUuid>("family");
        QTest::addColumn<bool>("exported");

        // Each fragment starts with a comma because it is spliced in behind the last field, just
        // before the closing brace.
        const QByteArray withFamily = json(",'profileID':'") + uuidText(profileWithFamily) + "\"";
        const QByteArray withoutFamily = json(",'profileID':'") + uuidText(profileWithoutFamily) + "\"";
        QTest::newRow("own family") << json(",'family':'") + uuidText(otherFamily) + "\"" << otherFamily << true;
        QTest::newRow("own family differs") << json(",'family':'") + uuidText(otherFamily) + "\"" << exportFamily
                                            << false;
        QTest::newRow("profile's family") << withFamily << exportFamily << true;
        QTest::newRow("profile's family differs") << withFamily << otherFamily << false;
        QTest::newRow("profile without family counts for the first")
            << withoutFamily << otherFamily << true;
        QTest::newRow("no family at all, first family") << QByteArray() << otherFamily << true;
        QTest::newRow("no family at all, another family") << QByteArray() << exportFamily << false;
        QTest::newRow("local only") << json(",'localOnly':true") << otherFamily << false;
    }

    void linesFindTheirFamily()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QUuid, family);
        QFETCH(bool, exported);
        QVERIFY(m_journal->write(json("{'date':'2024-03-10T08:30:00Z','actor':'小明','action':'孩子登录','detail':''") + fields + "}\n"));
        // The computer was first bound to `otherFamily`.
        const std::optional<ActivityLog::ExportBatch> batch =
            m_journal->log().eventsAfter(std::nullopt, family, installation, otherFamily, exportProfiles(), 100);
        // A batch is returned even when its only line is left out, so the cursor can move past
        // lines of other families.
        QVERIFY(batch);
        QCOMPARE(batch->events.size(), exported ? 1 : 0);
    }

    void eventCarriesTheLineAndFillsTheChild()
    {
        QVERIFY(m_journal->write(json("{'eventID':'abcdef00-0000-0000-0000-00000000000a','date':'2024-03-10T08:30:00Z','actor':'小明',"
                   "'profileID':'") + uuidText(profileWithFamily)
              + json("','action':'孩子登录','detail':'孩子 PIN','localOnly':false,"
                     "'videoDestination':{'library':{'_0':'") + uuidText(exportID(9)) + json("'}}}\n")));
        // The batch is a temporary, so the event is copied out before the statement ends.
        const FamilyActivityEvent event =
            m_journal->log().eventsAfter(std::nullopt, exportFamily, installation, exportFamily, exportProfiles(), 100)
                ->events.constFirst();
        // The line's own eventID is kept, but in upper case.
        QCOMPARE(event.id, QStringLiteral("ABCDEF00-0000-0000-0000-00000000000A"));
        QCOMPARE(event.family, exportFamily);
        QCOMPARE(event.device, installation);
        QCOMPARE(event.profile, profileWithFamily);
        // The line names only the profile; the family and the child are filled in from the
        // matching entry of exportProfiles().
        QCOMPARE(event.child, householdChild);
        QCOMPARE(event.childName, QStringLiteral("小明"));
        QCOMPARE(event.date, Date::fromUnixSeconds(1710059400));
        // The line states no module, so this one follows from its action, "孩子登录".
        QCOMPARE(event.loggedModule, ActivityModule::childSession);
        const QJsonObject payload = event.toJson().toObject();
        // Both fields are in the journal line but must not appear in the exported payload.
        QVERIFY(!payload.contains("videoDestination"));
        QVERIFY(!payload.contains("localOnly"));
        QCOMPARE(FamilyActivityEvent::fromJson(payload), event);
    }

    // The profile id is not among the known profiles, so the name comes from the line's actor and
    // the child stays empty. The line is still exported, as exportFamily is also passed as the
    // first family.
    void lineOfAVanishedProfileNamesItsActor()
    {
        QVERIFY(m_journal->write(json("{'date':'2024-03-10T08:30:00Z','actor':'小刚','profileID':'") + uuidText(exportID(99))
              + json("','action':'孩子退出','detail':''}\n")));
        const FamilyActivityEvent event =
            m_journal->log().eventsAfter(std::nullopt, exportFamily, installation, exportFamily, exportProfiles(), 100)
                ->events.constFirst();
        QCOMPARE(event.childName, QStringLiteral("小刚"));
        QCOMPARE(event.child, std::nullopt);
    }

    // A line without an eventID gets the hash of its offset, written in decimal, followed by its
    // bytes without the line feed. The offset keeps two identical lines apart, and reading the
    // journal again gives the same ids.
    void derivedIdsAreStableAndDependOnTheOffset()
    {
        const QByteArray line = exportLine(7);
        QVERIFY(m_journal->write(line + '\n' + line + '\n'));
        const QList<FamilyActivityEvent> first =
            m_journal->log().eventsAfter(std::nullopt, exportFamily, installation, exportFamily, {}, 100)->events;
        const QList<FamilyActivityEvent> again =
            m_journal->log().eventsAfter(std::nullopt, exportFamily, installation, exportFamily, {}, 100)->events;
        QCOMPARE(first.size(), 2);
        QCOMPARE(first.at(0).id, QString::fromLatin1(Crypto::sha256("0" + line).toHex()));
        // The second line starts one line and its line feed further on, hence size() + 1.
        QCOMPARE(first.at(1).id,
                 QString::fromLatin1(Crypto::sha256(QByteArray::number(line.size() + 1) + line).toHex()));
        QCOMPARE(again.at(0).id, first.at(0).id);
        QCOMPARE(again.at(1).id, first.at(1).id);
    }

    // The limit counts lines read, not events produced. The local-only line and the unreadable one
    // use up the limit of 2, so the valid third line is left for the next call. An empty batch is
    // therefore not the end of the journal.
    void skippedLinesUseUpTheLimit()
    {
        QVERIFY(m_journal->write(json("{'date':'2024-03-10T08:30:00Z','actor':'系统','action':'应用启动','detail':'','localOnly':true}\n")
              + "garbage\n" + exportLine(1) + '\n'));
        const std::optional<ActivityLog::ExportBatch> batch =
            m_journal->log().eventsAfter(std::nullopt, exportFamily, installation, exportFamily, {}, 2);
        QVERIFY(batch);
        QVERIFY(batch->events.isEmpty());
        // The cursor has to advance even without events, or the next call would read the same two
        // lines again.
        QVERIFY(batch->cursor.offset > 0);
    }

    void cursorJsonNeedsBothKeys()
    {
        const ActivityLogCursor cursor = ActivityLogCursor::at("abc\n", 4);
        const QJsonObject object = cursor.toJson().toObject();
        QCOMPARE(object.value("offset").toInteger(), 4);
        // Only four bytes precede the offset, so all of them are hashed; in JSON the hash is
        // written as Base64.
        QCOMPARE(object.value("fingerprint").toString(), QString::fromLatin1(Crypto::sha256("abc\n").toBase64()));
        QCOMPARE(ActivityLogCursor::fromJson(object), cursor);
        // A missing fingerprint is an error and is not replaced by a default.
        QVERIFY_THROWS_EXCEPTION(DecodingError, ActivityLogCursor::fromJson(QJsonObject{{"offset", 4}}));
    }

private:
    std::unique_ptr<kivora::test::JournalFile> m_journal;
};

KIVORA_REGISTER_TEST(ActivityExportTest)
#include "ActivityExportTest.moc"
