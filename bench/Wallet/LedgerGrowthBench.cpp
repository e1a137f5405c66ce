// What the actions a child repeats cost as the ledger grows, at 1,000, 100,000 and 1,000,000
// events of one signed ledger, each figure beside its anchor measured in the same run: the
// settle of a watched second (TrainingStore::recordWatch, as the reward player settles every
// 5 s) beside a plain one-row SQLite insert in its own transaction, interleaved with it; a
// learning award, which was flat already; the reward player's read after a settle without a write (viewingState); a purchase of one
// viewing minute; the learning window's reload of the rewards (Trainer::refreshRewards, which
// follows every announced change of the ledger, every page switch and the window's opening);
// the free-video tally; the parents' weekly report; the parents' ledger list of all days, its
// first page and a page from the middle of the ledger as its scrolling asks; and the heap the window's model holds
// after its reload (mallinfo2). The ledger grows in one transaction per size through the
// ledger's own append, signed and sealed as the program signs it; the store is opened again
// at each size and its worker's check of every row has finished before anything is timed.
// Goal: each figure at 1,000,000 events within 1.2 x its figure at 1,000; the settle and the
// reload under one frame (16.7 ms).
#include "bench/MedianSeconds.h"
#include "bench/Wallet/LedgerHistory.h"
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <malloc.h>
#include <unistd.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace kivora;
using kivora::bench::median;

namespace {

constexpr int ledgerSizes[] = {1000, 100000, 1000000};
constexpr int settleRuns = 41;
constexpr int readRuns = 15;
constexpr int purchaseRuns = 15;
constexpr double secondsPerDay = 86400;
constexpr double frameMilliseconds = 16.7;
constexpr double goalRatio = 1.2;

/// The figures of one ledger size, in milliseconds (the heap in MiB).
struct Figures {
    double settle = 0;
    double insert = 0;
    double award = 0;
    double viewingRead = 0;
    double purchase = 0;
    double reload = 0;
    double freeVideo = 0;
    double parentReport = 0;
    double historyFirstPage = 0;
    double historyOlderPage = 0;
    double wholeLedgerRead = 0;
    double heapMiB = 0;
};

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double medianTime(const std::function<void()> &work, int runs)
{
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run)
        samples.push_back(timed(work));
    return median(std::move(samples));
}

/// Rules under which the child may watch and buy all day, every day.
RewardRules allDayRules()
{
    RewardRules rules;
    rules.opens = 0;
    rules.closes = 0;
    rules.weekdayMinutes = 1440;
    rules.weekendMinutes = 1440;
    rules.bankMinutes = 1440;
    return rules;
}

void fillLedger(const QString &path, const QByteArray &key, int from, int count)
{
    TrainingStore store(path, key, false, std::nullopt, false);
    bench::appendLedgerHistory(store, from, count);
}

/// A plain SQLite database with one table, on a write-ahead log as the store's is.
class PlainInsert {
public:
    explicit PlainInsert(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                           "CREATE TABLE IF NOT EXISTS row (id TEXT PRIMARY KEY, data BLOB)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, "INSERT INTO row VALUES (?, randomblob(200))", -1, &m_insert, nullptr);
    }
    ~PlainInsert()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }

    void insertOne()
    {
        const QByteArray id = QUuid::createUuid().toByteArray();
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(m_insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};

double heapInUseMiB()
{
    malloc_trim(0);
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

/// The figures of the ledger at `path`; what writes is dated `day`, a day of its own for each
/// size, so that every size starts its day with the same rows (none).
Figures measure(const QString &path, const QByteArray &key, PlainInsert &plain, Date day)
{
    Figures figures;
    auto store = std::make_shared<TrainingStore>(path, key, false, std::nullopt, false);
    store->olderRowsChecked().waitForFinished();
    const AppliedRewards applied = store->read([](Database &database) { return WalletLedger::appliedRewards(database); });
    const auto buyMinutes = [&](qint64 minutes) {
        store->redeemMinutes(minutes, QUuid::createUuid(), applied.generation, applied.revision,
                             applied.rules.starPrice, false, day);
    };
    // Seconds in the bank for every settle to take one.
    buyMinutes(5);
    const QUuid session = QUuid::createUuid();
    std::vector<double> settles;
    std::vector<double> inserts;
    for (int run = 0; run < settleRuns; ++run) {
        settles.push_back(timed([&] { store->recordWatch(1, session, run, day); }));
        inserts.push_back(timed([&] { plain.insertOne(); }));
    }
    figures.settle = median(settles);
    figures.insert = median(inserts);
    figures.award = medianTime(
        [&] {
            store->queue().write([&](Database &database) {
                WalletLedger::grantLearningReward(WalletEventID::typingRound(QUuid::createUuid()),
                                                  WalletEvent::Kind::typing, 1, day, std::nullopt, database);
            });
        },
        settleRuns);
    figures.viewingRead = medianTime([&] { store->viewingState(); }, readRuns);
    figures.purchase = medianTime([&] { buyMinutes(1); }, purchaseRuns);
    figures.freeVideo = medianTime([&] { store->freeVideoUsage(applied.rules, Date::now()); }, readRuns);
    figures.parentReport = medianTime([&] { store->parentStudyReport(Date::now()).waitForFinished(); }, readRuns);
    figures.historyFirstPage = medianTime([&] { store->walletEventsPage(std::nullopt).waitForFinished(); }, readRuns);
    const qint64 middleRow = store->read([](Database &database) {
        return database.fetchScalar<qint64>("SELECT max(rowid) / 2 FROM rewardEvent");
    });
    figures.historyOlderPage = medianTime([&] { store->walletEventsPage(middleRow).waitForFinished(); }, readRuns);
    // What the list of all days read before it came in pages: every row, each time.
    figures.wholeLedgerRead = medianTime([&] { store->walletEvents(std::nullopt).waitForFinished(); }, 3);
    const double heapBefore = heapInUseMiB();
    {
        Trainer trainer([store] { return store; }, [] { return true; });
        trainer.openStore();
        figures.reload = medianTime([&] { trainer.refreshRewards(); }, readRuns);
        if (trainer.overviewError())
            std::printf("warning: the reload failed: %s\n", qPrintable(*trainer.overviewError()));
        figures.heapMiB = heapInUseMiB() - heapBefore;
    }
    return figures;
}

void printRow(const char *name, double Figures::*field, const std::vector<Figures> &all, const char *unit,
              bool underAFrame)
{
    std::printf("  %-44s", name);
    for (const Figures &figures : all)
        std::printf(" %10.3f", figures.*field);
    const double ratio = all.back().*field / std::max(all.front().*field, 1e-6);
    std::printf("  %s  1M/1k %6.2f x (goal <= %.1f)%s\n", unit, ratio, goalRatio,
                underAFrame ? (all.back().*field < frameMilliseconds ? "  under a frame" : "  OVER A FRAME") : "");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("training.sqlite"));
    const QByteArray key = Crypto::randomBytes(32);
    PlainInsert plain(folder.filePath(QStringLiteral("plain.sqlite")));
    {
        TrainingStore store(path, key, false, std::nullopt, false);
        store.queue().write([](Database &database) {
            RewardState::write(AppliedRewards{allDayRules(), 1, 0, std::nullopt}, RewardState::Key::policy, database);
        });
    }
    std::vector<Figures> all;
    int rows = 0;
    Date day = Date::now();
    for (const int size : ledgerSizes) {
        day = day.addingSeconds(secondsPerDay);
        const int stored = int(TrainingStore(path, key, false, std::nullopt, false).read([](Database &database) {
            return database.fetchScalar<qint64>("SELECT count(*) FROM rewardEvent");
        }));
        rows = std::max(rows, stored);
        const double fill = timed([&] { fillLedger(path, key, rows, size - rows); });
        rows = size;
        // The fill's pages written out before anything is timed, the anchor's commits included.
        ::sync();
        std::printf("ledger of %d events (filled in %.1f s)\n", size, fill / 1000);
        all.push_back(measure(path, key, plain, day));
    }
    std::printf("\n  %-44s %10s %10s %10s\n", "per action (median)", "1k", "100k", "1M");
    printRow("settle of a watched second (recordWatch)", &Figures::settle, all, "ms", true);
    printRow("  anchor: plain one-row insert", &Figures::insert, all, "ms", false);
    printRow("learning award (grantLearningReward)", &Figures::award, all, "ms", true);
    printRow("reward player's read (viewingState)", &Figures::viewingRead, all, "ms", true);
    printRow("purchase of one minute (redeemMinutes)", &Figures::purchase, all, "ms", true);
    printRow("rewards' reload (Trainer::refreshRewards)", &Figures::reload, all, "ms", true);
    printRow("free-video tally (freeVideoUsage)", &Figures::freeVideo, all, "ms", true);
    printRow("parents' weekly report (parentStudyReport)", &Figures::parentReport, all, "ms", false);
    printRow("ledger list's first page (walletEventsPage)", &Figures::historyFirstPage, all, "ms", true);
    printRow("ledger list's page mid-ledger (fetchMore)", &Figures::historyOlderPage, all, "ms", true);
    printRow("  before: the list's read of every row", &Figures::wholeLedgerRead, all, "ms", false);
    printRow("heap the model holds after its reload", &Figures::heapMiB, all, "MiB", false);
    std::printf("  settle over the insert beside it:");
    for (const Figures &figures : all)
        std::printf(" %.2f x", figures.settle / figures.insert);
    std::printf("\n");
    return 0;
}
