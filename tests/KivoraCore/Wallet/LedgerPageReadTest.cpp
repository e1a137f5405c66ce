/*
 * Reads a ledger of 25 rows ten at a time, handing the oldest rowid of each page to the next
 * request until nothing older is left. One test checks that the pages join up without a gap or a
 * repeat. The other changes a row that none of its later reads returns, and expects those reads to
 * fail all the same. Each case fills a ledger of its own, so a damaged one never reaches the next
 * case.
 */
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <algorithm>

// The parents' list of all days reads the ledger a page at a time by rowid. The rows a page
// does not read are vouched for by the last check of every row and the seal on the
// connection; a change behind the wallet's back makes the next page check them again.

using namespace kivora;
using namespace kivora::testing;

namespace {

const Date pagedRowsDate = shanghai("2024-03-13T15:00:00");

/// Appends `count` rows one second apart; their ids in booking order.
QStringList appendPagedRows(LedgerStore &ledger, int count)
{
    QStringList ids;
    for (int row = 0; row < count; ++row) {
        // Padded to two digits: row 3 becomes "row03", the id that the altering statements look
        // for.
        ids.append(QStringLiteral("row%1").arg(row, 2, 10, QChar(u'0')));
        ledger.append(ledgerEvent(ids.constLast(), WalletEvent::Kind::typing, 1, pagedRowsDate.addingSeconds(row),
                                  QStringLiteral("2024-03-13")));
    }
    return ids;
}

// Fixes the page size at ten, on which the expected page counts below depend. Without `olderThan`
// the page starts at the newest row.
LedgerPage pageOf(LedgerStore &ledger, std::optional<qint64> olderThan)
{
    return ledger.store().queue().read(
        [olderThan](Database &database) { return WalletLedger::eventsPage(database, olderThan, 10); });
}

QStringList idsOfPage(const LedgerPage &page)
{
    QStringList ids;
    for (const WalletEvent &event : page.events)
        ids << event.id;
    return ids;
}

void runSqlite3On(LedgerStore &ledger, const QString &sql)
{
    // The tool is a process of its own, working on the file while the ledger still has it open, so
    // the wallet's connection takes no part in the change.
    const ToolRun run = runTool(QStringLiteral("sqlite3"), {ledger.file().path()}, sql.toUtf8() + ";\n");
    QVERIFY2(run.exitCode == 0, run.errors.constData());
}

} // namespace

class LedgerPageReadTest : public QObject {
    Q_OBJECT

private slots:
    void eachPageGoesOnBeforeTheLastRowOfTheOneBefore()
    {
        LedgerStore ledger;
        const QStringList booked = appendPagedRows(ledger, 25);
        QStringList read;
        std::optional<qint64> olderThan;
        QList<bool> olderExist;
        do {
            const LedgerPage page = pageOf(ledger, olderThan);
            read += idsOfPage(page);
            olderExist << page.olderExist;
            // The next page starts below this row: rows 24 to 15 come first, then 14 to 05, then
            // 04 to 00.
            olderThan = page.oldestRowid;
        } while (olderExist.constLast());
        // 25 rows make pages of 10, 10 and 5; a fourth, empty page must not be announced.
        QCOMPARE(olderExist, (QList<bool>{true, true, false}));
        QStringList newestFirst = booked;
        std::reverse(newestFirst.begin(), newestFirst.end());
        QCOMPARE(read, newestFirst);
    }

    void aPageNoticesAChangeBehindTheWallet_data()
    {
        QTest::addColumn<bool>("withTheTool");
        QTest::addColumn<QString>("change");
        QTest::newRow("row of an older page altered through the wallet's own connection")
            << false << QStringLiteral("UPDATE rewardEvent SET data=replace(data,'\"stars\":1','\"stars\":9') "
                                       "WHERE id='row03'");
        QTest::newRow("row of an older page deleted with the sqlite3 tool")
            << true << QStringLiteral("DELETE FROM rewardEvent WHERE id='row03'");
        QTest::newRow("row of an older page altered with the sqlite3 tool")
            << true << QStringLiteral("UPDATE rewardEvent SET data=replace(data,'\"stars\":1','\"stars\":9') "
                                      "WHERE id='row03'");
    }

    void aPageNoticesAChangeBehindTheWallet()
    {
        QFETCH(bool, withTheTool);
        QFETCH(QString, change);
        LedgerStore ledger;
        appendPagedRows(ledger, 25);
        const LedgerPage first = pageOf(ledger, std::nullopt);
        QCOMPARE(first.events.size(), 10);
        if (withTheTool)
            runSqlite3On(ledger, change);
        else
            ledger.write([&](Database &database) { database.execute(change); });
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, pageOf(ledger, first.oldestRowid));
        // The newest page held rows 24 to 15 and was read without complaint before row03 changed.
        // It has to fail now too, so the first refusal must not use up the finding.
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, pageOf(ledger, std::nullopt));
    }
};

KIVORA_REGISTER_TEST(LedgerPageReadTest)
#include "LedgerPageReadTest.moc"
