#include "Kivora/ParentCenter/ParentWalletHistory.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "tests/Kivora/ParentCenter/ParentCenterTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <algorithm>

using namespace kivora;
using namespace kivora::test;

namespace {

/// Asks for older pages until none remain, each read to its end (the model's tester asks
/// too, whenever the rows change).
void fetchEveryPage(ParentWalletHistory &history)
{
    QTRY_VERIFY(!history.loading());
    while (history.canFetchMore({})) {
        history.fetchMore({});
        QTRY_VERIFY(!history.loading());
    }
}

QStringList newestFirst(QStringList ids)
{
    std::reverse(ids.begin(), ids.end());
    return ids;
}

} // namespace

// The ledger list of all days reads a page at a time, the last booked first, and older
// pages as the list asks for them.
class LedgerPagingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { prepareCentreData(); }
    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void allDatesComeAPageAtATime_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("less than a page") << 37;
        QTest::newRow("exactly a page") << int(LedgerPage::size);
        QTest::newRow("one more than a page") << int(LedgerPage::size) + 1;
        QTest::newRow("several pages") << int(LedgerPage::size) * 3 + 17;
    }

    void allDatesComeAPageAtATime()
    {
        QFETCH(int, rows);
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        const QStringList booked = appendLedgerRows(session, xiaoming, rows, QStringLiteral("row"));
        // The first page alone: the model's tester below asks for the next at once.
        ParentWalletHistory firstPage(session, log);
        firstPage.setProfileIDText(uuidText(xiaoming));
        QTRY_VERIFY(firstPage.loaded());
        QCOMPARE(columnOf(firstPage, ParentWalletHistory::EntryIDRole),
                 newestFirst(booked).mid(0, LedgerPage::size));
        QCOMPARE(firstPage.canFetchMore({}), rows > LedgerPage::size);

        ParentWalletHistory history(session, log);
        QAbstractItemModelTester tester(&history);
        history.setProfileIDText(uuidText(xiaoming));
        QTRY_VERIFY(history.loaded());

        fetchEveryPage(history);
        QVERIFY(history.loaded());
        QVERIFY(!history.canFetchMore({}));
        // Every row once, the last booked first.
        QCOMPARE(columnOf(history, ParentWalletHistory::EntryIDRole), newestFirst(booked));
        QCOMPARE(history.problem(), QString());
    }

    // A row booked while the list is read stays out of the older pages, which go on where
    // they were; a refresh shows it first.
    void aRowBookedWhilePagingShowsFirstAfterARefresh()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        QStringList booked = appendLedgerRows(session, xiaoming, int(LedgerPage::size) + 50, QStringLiteral("row"));
        ParentWalletHistory history(session, log);
        QAbstractItemModelTester tester(&history);
        history.setProfileIDText(uuidText(xiaoming));
        QTRY_VERIFY(history.loaded());
        booked += appendLedgerRows(session, xiaoming, 1, QStringLiteral("late"));

        fetchEveryPage(history);
        QCOMPARE(columnOf(history, ParentWalletHistory::EntryIDRole), newestFirst(booked.mid(0, booked.size() - 1)));

        history.refresh();
        QTRY_VERIFY(history.loaded());
        QCOMPARE(history.data(history.index(0), ParentWalletHistory::EntryIDRole).toString(), QStringLiteral("late0000"));
        fetchEveryPage(history);
        QCOMPARE(columnOf(history, ParentWalletHistory::EntryIDRole), newestFirst(booked));
    }

    // A row altered behind the wallet's back on an older page fails the list as a row of
    // the first page does: the restore is offered and nothing is shown.
    void anAlteredRowOnAnOlderPageFailsTheList()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        appendLedgerRows(session, xiaoming, int(LedgerPage::size) + 50, QStringLiteral("row"));
        ParentWalletHistory history(session, log);
        history.setProfileIDText(uuidText(xiaoming));
        QTRY_VERIFY(history.loaded());
        QVERIFY(!history.offersRestore());
        session.catalog()->store(xiaoming)->queue().write([](Database &database) {
            database.execute("UPDATE rewardEvent SET data=replace(data,'\"stars\":1','\"stars\":9') WHERE id='row0003'");
        });

        QVERIFY(history.canFetchMore({}));
        history.fetchMore({});
        QTRY_VERIFY(history.offersRestore());
        QVERIFY(!history.loaded());
        QCOMPARE(history.count(), 0);
        QCOMPARE(history.problem(), QString());
        QVERIFY(session.damagedWallets().contains(xiaoming));
    }
};

KIVORA_REGISTER_TEST(LedgerPagingTest)
#include "LedgerPagingTest.moc"
