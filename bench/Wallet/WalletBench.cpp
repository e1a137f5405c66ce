// The ledger check at opening over 10,000, 100,000 and 1,000,000 events and the time to
// settle one learning award on the 100,000 (p50 and p99 of 30 days of 300 awards, and the
// start against the end of a day), each beside its anchor measured in the same run: a raw
// scan of the rows with one HMAC-SHA256 per row through one reused context, and plain
// one-row SQLite inserts in their own transactions, interleaved with the awards so that
// both see the same machine, each on a write-ahead log that has started over once, as a
// running program's does; and beside the physical floor of a durable commit (one 4 KiB page
// and one fdatasync), and beside the award's own writes alone in plain SQLite on a ledger of
// the same size (AwardWrites), both interleaved too, the four writers of each round taking
// turns at going first. Both plain SQLite databases checkpoint their logs as the store does
// (LogCheckpoints), so the p99s compare the same policy.
//
// The check is timed four ways: an opening that checks every row (its checkpoint removed
// with the sqlite3 tool's SQL, as after damage), an opening after a day of new rows, a
// second check with nothing new, and the check of every row that follows each opening on
// the store's worker. The opening after a day of new rows is timed once more at the
// smallest and the largest size in turn, in one loop, so that both see the same load.
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Database/DatabaseQueue.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "bench/Wallet/AwardWrites.h"
#include "bench/Wallet/LogCheckpoints.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace kivora;

namespace {

// The ledger sizes the opening is measured at; the awards are settled on the middle one.
constexpr int smallLedgerEvents = 10000;
constexpr int ledgerEvents = 100000;
constexpr int largeLedgerEvents = 1000000;
constexpr int rowsPerOpening = 300;
constexpr int eventsPerFillDay = 300;
constexpr int awardsPerDay = 300;
// 9,000 awards, so that their p99 (the 90th slowest) is not decided by the few commits
// that a checkpoint's flush of a database slows.
constexpr int awardDays = 30;
constexpr int checkRuns = 7;
constexpr int largeCheckRuns = 3;
// The openings of the smallest and the largest ledger timed in turn.
constexpr int sideBySideRuns = 9;
// Enough commits to fill the log once to the store's checkpoint size: an award writes some
// six pages, an insert three.
const int warmAwards = LogCheckpoints::workerPages() / 5;
const int warmInserts = LogCheckpoints::workerPages() / 2;
// The first commits on an empty log, counted by the frames they add to it: few enough that
// no checkpoint starts the log over in between.
constexpr int countedCommits = 100;
// SQLite's default page size, which both databases keep.
constexpr qint64 pageSize = 4096;
constexpr double secondsPerDay = 86400;
// 2026-03-01 12:00 UTC, the day the awards are settled on; the ledger fills the days before.
const Date awardDay = Date::fromUnixSeconds(1772366400);

double milliseconds(qint64 nanoseconds)
{
    return nanoseconds / 1e6;
}

double median(std::vector<qint64> samples)
{
    std::sort(samples.begin(), samples.end());
    return milliseconds(samples[samples.size() / 2]);
}

double medianRatio(std::vector<double> ratios)
{
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

double percentile(std::vector<qint64> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const auto index = std::min(samples.size() - 1, size_t(fraction * double(samples.size())));
    return milliseconds(samples[index]);
}

/// HMAC-SHA256 with one context keyed once and started again for every message.
class ReusedHmac {
public:
    explicit ReusedHmac(const QByteArray &key)
        : m_mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr))
        , m_context(EVP_MAC_CTX_new(m_mac))
    {
        char digest[] = "SHA256";
        const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                         OSSL_PARAM_construct_end()};
        EVP_MAC_init(m_context, reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()),
                     parameters);
    }
    ~ReusedHmac()
    {
        EVP_MAC_CTX_free(m_context);
        EVP_MAC_free(m_mac);
    }

    void sign(const void *data, size_t size, unsigned char *out)
    {
        size_t length = 0;
        EVP_MAC_init(m_context, nullptr, 0, nullptr);
        EVP_MAC_update(m_context, static_cast<const unsigned char *>(data), size);
        EVP_MAC_final(m_context, out, &length, 32);
    }

private:
    EVP_MAC *m_mac;
    EVP_MAC_CTX *m_context;
};

WalletEvent fillerEvent(int index, const RewardRules &rules)
{
    const Date date = awardDay.addingSeconds(-secondsPerDay * (1 + index / eventsPerFillDay) + index % eventsPerFillDay);
    return {WalletEventID::typingRound(QUuid::createUuid()),
            WalletEvent::Kind::typing,
            date,
            rules.familyDay(date),
            1,
            0,
            QStringLiteral("指法训练"),
            0,
            std::nullopt};
}

void fillLedger(TrainingStore &store, int from, int count)
{
    store.queue().write([from, count](Database &database) {
        const RewardRules rules = WalletLedger::appliedRewards(database).rules;
        for (int index = from; index < from + count; ++index)
            WalletLedger::append(fillerEvent(index, rules), database);
    });
}

void removeCheckpoint(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "DELETE FROM rewardState WHERE key='ledgerCheckpoint'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

/// The raw scan of the ledger's rows, checking each row's signature.
qint64 rawScan(const QString &path, ReusedHmac &hmac, int rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *scan = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, day, data, signature FROM rewardEvent ORDER BY rowid", -1, &scan, nullptr);
    QElapsedTimer timer;
    timer.start();
    int verified = 0;
    unsigned char mac[32];
    // The rows are stepped through, and their values read, as any scan must.
    while (sqlite3_step(scan) == SQLITE_ROW) {
        hmac.sign(sqlite3_column_blob(scan, 2), size_t(sqlite3_column_bytes(scan, 2)), mac);
        verified += sqlite3_column_bytes(scan, 3) == 32 && std::memcmp(mac, sqlite3_column_blob(scan, 3), 32) == 0;
    }
    const qint64 elapsed = timer.nsecsElapsed();
    sqlite3_finalize(scan);
    sqlite3_close(db);
    if (verified != rows)
        std::printf("warning: the raw scan read %d of %d rows\n", verified, rows);
    return elapsed;
}

/// The opening's figures at one ledger size, each the median of `runs`.
struct OpeningFigures {
    int rows = 0;
    double anchor = 0;
    double whole = 0;
    double afterNewRows = 0;
    double nothingNew = 0;
    double olderRows = 0;
};

/// Waits for the check of every row that the opening queued on the store's worker and
/// returns how long that took; what the opening measured ends with its constructor.
qint64 olderRowsCheck(TrainingStore &store)
{
    QElapsedTimer timer;
    timer.start();
    if (!store.olderRowsChecked().result())
        std::printf("warning: the check of every row after the opening failed\n");
    return timer.nsecsElapsed();
}

OpeningFigures ledgerCheck(const QString &path, const QByteArray &key, int &rows, int runs)
{
    std::vector<qint64> wholeOpenings, dayOpenings, checks, olderRows, scansWithHmac;
    ReusedHmac hmac(key);
    const int first = rows;
    for (int run = 0; run < runs; ++run) {
        removeCheckpoint(path);
        QElapsedTimer timer;
        timer.start();
        auto store = std::make_unique<TrainingStore>(path, key, false, std::nullopt, true);
        wholeOpenings.push_back(timer.nsecsElapsed());
        olderRowsCheck(*store);
        fillLedger(*store, rows, rowsPerOpening);
        rows += rowsPerOpening;
        store.reset();
        timer.restart();
        store = std::make_unique<TrainingStore>(path, key, false, std::nullopt, true);
        dayOpenings.push_back(timer.nsecsElapsed());
        olderRows.push_back(olderRowsCheck(*store));
        timer.restart();
        if (!store->isLocalWalletIntact())
            std::printf("warning: the ledger check failed\n");
        checks.push_back(timer.nsecsElapsed());
        store.reset();
        scansWithHmac.push_back(rawScan(path, hmac, rows));
    }
    OpeningFigures figures{first, median(scansWithHmac), median(wholeOpenings), median(dayOpenings), median(checks),
                           median(olderRows)};
    std::printf("ledger of %d events (%d more before each opening), median of %d runs:\n", first, rowsPerOpening, runs);
    std::printf("  anchor: raw scan with one HMAC-SHA256 per row:               %8.2f ms\n", figures.anchor);
    std::printf("  opening, every row checked (no checkpoint):                  %8.2f ms  (%.2f x anchor)\n",
                figures.whole, figures.whole / figures.anchor);
    std::printf("  opening after %d new rows:                                  %8.2f ms  (%.2f x anchor)\n",
                rowsPerOpening, figures.afterNewRows, figures.afterNewRows / figures.anchor);
    std::printf("  ledger check alone, nothing new:                             %8.2f ms  (%.2f x anchor)\n",
                figures.nothingNew, figures.nothingNew / figures.anchor);
    std::printf("  then every row again, on the store's worker:                 %8.2f ms  (%.2f x anchor)\n",
                figures.olderRows, figures.olderRows / figures.anchor);
    return figures;
}

/// The opening against the size of the ledger: the largest beside the smallest.
void printOpeningGrowth(const OpeningFigures &smallest, const OpeningFigures &largest)
{
    std::printf("opening after %d new rows, %d against %d events: %.2f ms vs %.2f ms = %.2f x (goal <= 1.2)\n",
                rowsPerOpening, largest.rows, smallest.rows, largest.afterNewRows, smallest.afterNewRows,
                largest.afterNewRows / smallest.afterNewRows);
    std::printf("ledger check alone, %d against %d events: %.2f ms vs %.2f ms = %.2f x\n", largest.rows, smallest.rows,
                largest.nothingNew, smallest.nothingNew, largest.nothingNew / smallest.nothingNew);
}

/// A ledger file and how many events it holds.
struct LedgerFile {
    QString path;
    int rows = 0;
};

/// Adds a day of rows to `ledger` and times the opening after them; the check of every
/// row that the opening queues is waited for, untimed.
qint64 openingAfterNewRows(LedgerFile &ledger, const QByteArray &key)
{
    {
        TrainingStore store(ledger.path, key, false, std::nullopt, true);
        store.olderRowsChecked().waitForFinished();
        fillLedger(store, ledger.rows, rowsPerOpening);
        ledger.rows += rowsPerOpening;
    }
    QElapsedTimer timer;
    timer.start();
    TrainingStore store(ledger.path, key, false, std::nullopt, true);
    const qint64 elapsed = timer.nsecsElapsed();
    olderRowsCheck(store);
    return elapsed;
}

/// The openings of the smallest and the largest ledger after new rows, in turn in one
/// loop, so that both see the same load of the machine: the medians and each large
/// opening over the small one just before it.
void printOpeningsSideBySide(LedgerFile &small, LedgerFile &large, const QByteArray &key)
{
    std::vector<qint64> smallTimes, largeTimes;
    std::vector<double> ratios;
    for (int run = 0; run < sideBySideRuns; ++run) {
        smallTimes.push_back(openingAfterNewRows(small, key));
        largeTimes.push_back(openingAfterNewRows(large, key));
        ratios.push_back(double(largeTimes.back()) / double(std::max<qint64>(smallTimes.back(), 1)));
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("opening after %d new rows, in turn, %d runs: %d events p50 %.2f ms, %d events p50 %.2f ms = %.2f x "
                "(goal <= 1.2); each run's large over small: p50 %.2f x, from %.2f to %.2f x\n",
                rowsPerOpening, sideBySideRuns, small.rows, median(smallTimes), large.rows, median(largeTimes),
                median(largeTimes) / median(smallTimes), medianRatio(ratios), ratios.front(), ratios.back());
}

/// One-row inserts into a table shaped like the ledger's (its key and its index of days),
/// each in its own transaction, on a connection set up as the store's: WAL, SQLite's
/// default synchronous mode (FULL), which the store keeps too (one synced commit each), and
/// the store's checkpoints (LogCheckpoints).
class PlainInserts {
public:
    explicit PlainInserts(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_exec(m_db,
                     "PRAGMA journal_mode=WAL; CREATE TABLE t(id TEXT PRIMARY KEY, day TEXT, data BLOB);"
                     "CREATE INDEX tDay ON t(day)",
                     nullptr, nullptr, nullptr);
        m_checkpoints = std::make_unique<LogCheckpoints>(m_db, path);
        sqlite3_prepare_v2(m_db, "INSERT INTO t VALUES (?, ?, ?)", -1, &m_insert, nullptr);
    }
    /// The connection's journal mode and synchronous setting, as "wal/2".
    QString durability()
    {
        return QStringLiteral("%1/%2").arg(pragma("journal_mode"), pragma("synchronous"));
    }

    ~PlainInserts()
    {
        m_checkpoints.reset();
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }

    qint64 insert()
    {
        static const QByteArray data(200, 'x');
        // Keys of the same shape as the ledger's (a random id each).
        const QByteArray id = WalletEventID::typingRound(QUuid::createUuid()).toLatin1();
        QElapsedTimer timer;
        timer.start();
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(m_insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 2, "2026-03-01", -1, SQLITE_STATIC);
        sqlite3_bind_blob(m_insert, 3, data.constData(), int(data.size()), SQLITE_STATIC);
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        return timer.nsecsElapsed();
    }

private:
    QString pragma(const char *name)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, QByteArray("PRAGMA ").append(name).constData(), -1, &statement, nullptr);
        QString value;
        if (sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return value;
    }

    sqlite3 *m_db = nullptr;
    std::unique_ptr<LogCheckpoints> m_checkpoints;
    sqlite3_stmt *m_insert = nullptr;
};

/// The physical floor of a durable commit: one 4 KiB page written over in place and one
/// fdatasync, on the same file system as the databases.
class PageAndSync {
public:
    explicit PageAndSync(const QString &path)
        : m_fd(::open(path.toUtf8().constData(), O_RDWR | O_CREAT, 0600))
        , m_page(pageSize, 'p')
    {
        // Allocated and synced once, so that each timed write changes no file size.
        commit(0);
    }
    ~PageAndSync()
    {
        ::close(m_fd);
    }

    qint64 commit(int index)
    {
        m_page[0] = char(index);
        QElapsedTimer timer;
        timer.start();
        const bool written = ::pwrite(m_fd, m_page.constData(), size_t(m_page.size()), 0) == m_page.size();
        if (!written || ::fdatasync(m_fd) != 0)
            std::printf("warning: the page of the floor was not written and synced\n");
        return timer.nsecsElapsed();
    }

private:
    int m_fd;
    QByteArray m_page;
};

/// The frames in the write-ahead log of the database at `path` (each page a commit writes is one).
qint64 logFrames(const QString &path)
{
    constexpr qint64 logHeader = 32, frameHeader = 24;
    const qint64 size = QFileInfo(path + QStringLiteral("-wal")).size();
    return size > logHeader ? (size - logHeader) / (frameHeader + pageSize) : 0;
}

/// The pages each of `commits` writes to a log that only grows meanwhile, on average.
double pagesPerCommit(const QString &path, int commits, const std::function<void(int)> &commit)
{
    const qint64 before = logFrames(path);
    for (int index = 0; index < commits; ++index)
        commit(index);
    const qint64 after = logFrames(path);
    // Past that size a checkpoint may have started the log over, and later pages overwrote earlier ones.
    if (after >= LogCheckpoints::workerPages())
        std::printf("warning: the log of %s may have started over while its pages were counted\n", qPrintable(path));
    return double(after - before) / commits;
}

qint64 processCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 settleAward(TrainingStore &store, int day, int index)
{
    // A round's award is named by the round's random id, as the program names it: the keys of
    // the ledger's id index and of the outbox land anywhere, never at one edge of the index.
    const QString id = WalletEventID::typingRound(QUuid::createUuid());
    const Date date = awardDay.addingSeconds(secondsPerDay * day + index);
    QElapsedTimer timer;
    timer.start();
    store.queue().write([&](Database &database) {
        WalletLedger::grantLearningReward(id, WalletEvent::Kind::typing, 1, date, std::nullopt, database);
    });
    return timer.nsecsElapsed();
}

void awards(const QString &path, const QByteArray &key, const QString &anchorPath, const QString &floorPath,
            const QString &writesPath)
{
    TrainingStore store(path, key, false, std::nullopt, true);
    PlainInserts plain(anchorPath);
    PageAndSync pageFloor(floorPath);
    AwardWrites awardWrites(writesPath, path, ledgerEvents);
    // Both write-ahead logs start empty (the store's last connection removed its own). A
    // commit that grows the log's file costs two to four times one that writes over it
    // again, as a running program's commits do once the first checkpoint started the log
    // over: both logs pass that point, untimed, before anything is timed (awards of a day
    // after the timed ones).
    const double insertPages = pagesPerCommit(anchorPath, countedCommits, [&](int) { plain.insert(); });
    for (int index = countedCommits; index < warmInserts; ++index)
        plain.insert();
    const double awardPages =
        pagesPerCommit(path, countedCommits, [&](int index) { settleAward(store, awardDays, index); });
    for (int index = countedCommits; index < warmAwards; ++index)
        settleAward(store, awardDays, index);
    std::vector<qint64> awardTimes, insertTimes, floorTimes, writesTimes, dayStart, dayEnd, awardCpu, insertCpu;
    // Each award over the insert of the same round: the machine's load changes over a run,
    // and this compares the start of a day with its end under equal load.
    std::vector<double> startToInsert, endToInsert;
    constexpr int edge = 50;
    for (int day = 0; day < awardDays; ++day) {
        for (int index = 0; index < awardsPerDay; ++index) {
            qint64 insert = 0, award = 0;
            // The writers of one round, in an order that turns by one each round: none is
            // always first after the others' syncs, or always last.
            const std::function<void()> writers[] = {
                [&] {
                    const qint64 cpuStart = processCpuNanoseconds();
                    insert = plain.insert();
                    insertCpu.push_back(processCpuNanoseconds() - cpuStart);
                },
                [&] {
                    const qint64 cpuStart = processCpuNanoseconds();
                    award = settleAward(store, day, index);
                    awardCpu.push_back(processCpuNanoseconds() - cpuStart);
                },
                [&] { floorTimes.push_back(pageFloor.commit(index)); },
                [&] { writesTimes.push_back(awardWrites.commit()); },
            };
            constexpr int writerCount = int(std::size(writers));
            const int round = day * awardsPerDay + index;
            for (int turn = 0; turn < writerCount; ++turn)
                writers[(round + turn) % writerCount]();
            insertTimes.push_back(insert);
            awardTimes.push_back(award);
            if (index < edge) {
                dayStart.push_back(award);
                startToInsert.push_back(double(award) / double(std::max<qint64>(insert, 1)));
            } else if (index >= awardsPerDay - edge) {
                dayEnd.push_back(award);
                endToInsert.push_back(double(award) / double(std::max<qint64>(insert, 1)));
            }
        }
    }
    const double insertP99 = percentile(insertTimes, 0.99);
    // A write block: the read-only transaction refuses PRAGMA statements.
    const QString storeDurability = store.queue().write([](Database &database) {
        return QStringLiteral("%1/%2")
            .arg(database.fetchScalar<QString>(QStringLiteral("PRAGMA journal_mode")))
            .arg(database.fetchScalar<qint64>(QStringLiteral("PRAGMA synchronous")));
    });
    std::printf("settling one learning award on that ledger, %d days of %d awards:\n", awardDays, awardsPerDay);
    std::printf("  journal mode/synchronous: the store's %s, the anchor's %s (each commit synced once)\n",
                qPrintable(storeDurability), qPrintable(plain.durability()));
    std::printf("  checkpoints, the store's and both plain SQLite writers': %s; the writers of each round take "
                "turns at going first\n",
                qPrintable(LogCheckpoints::description()));
    std::printf("  anchor: plain one-row SQLite insert, own transaction:  p50 %6.3f ms  p99 %6.3f ms\n",
                median(insertTimes), insertP99);
    std::printf("  learning award:                                        p50 %6.3f ms  p99 %6.3f ms  (p50 %.2f x "
                "anchor; p99 %.2f x anchor, goal 1.5)\n",
                median(awardTimes), percentile(awardTimes, 0.99), median(awardTimes) / median(insertTimes),
                percentile(awardTimes, 0.99) / insertP99);
    std::printf("  the floor, one 4 KiB page written and fdatasync'd:   p50 %6.3f ms  p99 %6.3f ms  (award p50 %.2f x "
                "the floor, p99 %.2f x)\n",
                median(floorTimes), percentile(floorTimes, 0.99), median(awardTimes) / median(floorTimes),
                percentile(awardTimes, 0.99) / percentile(floorTimes, 0.99));
    const double writesP50 = median(writesTimes);
    std::printf("  the award's own writes alone, plain SQLite (the row with its copy and indexes, outbox, seal):\n"
                "                                                        p50 %6.3f ms  p99 %6.3f ms  (p50 %.2f x "
                "anchor, p99 %.2f x; award p50 %.2f x these, goal 1.15; p99 %.2f x)\n",
                writesP50, percentile(writesTimes, 0.99), writesP50 / median(insertTimes),
                percentile(writesTimes, 0.99) / insertP99, median(awardTimes) / writesP50,
                percentile(awardTimes, 0.99) / percentile(writesTimes, 0.99));
    std::printf("  pages written to the log per commit: award %.2f, insert %.2f (first %d commits of each)\n",
                awardPages, insertPages, countedCommits);
    std::printf("  CPU per commit (process), p50: award %6.3f ms, insert %6.3f ms\n", median(awardCpu),
                median(insertCpu));
    std::printf("  over the day: awards 1-%d p50 %6.3f ms, awards %d-%d p50 %6.3f ms  (%.2f x; flat is 1)\n", edge,
                median(dayStart), awardsPerDay - edge + 1, awardsPerDay, median(dayEnd),
                median(dayEnd) / median(dayStart));
    const double startRatio = medianRatio(startToInsert);
    const double endRatio = medianRatio(endToInsert);
    std::printf("  over the day, each award over the insert beside it: awards 1-%d p50 %.2f x, awards %d-%d p50 "
                "%.2f x  (%.2f x; flat is 1)\n",
                edge, startRatio, awardsPerDay - edge + 1, awardsPerDay, endRatio, endRatio / startRatio);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("training.sqlite"));
    const QByteArray key = Crypto::randomBytes(32);
    int rows = 0;
    // The awards add rows of their own: the ledger is counted before it grows.
    auto growTo = [&](int size) {
        TrainingStore store(path, key, false, std::nullopt, true);
        store.olderRowsChecked().waitForFinished();
        rows = int(store.read([](Database &database) { return database.fetchScalar<qint64>("SELECT count(*) FROM rewardEvent"); }));
        fillLedger(store, rows, size - rows);
        rows = size;
    };
    growTo(smallLedgerEvents);
    const OpeningFigures smallest = ledgerCheck(path, key, rows, checkRuns);
    growTo(ledgerEvents);
    ledgerCheck(path, key, rows, checkRuns);
    awards(path, key, folder.filePath(QStringLiteral("anchor.sqlite")), folder.filePath(QStringLiteral("floor.page")),
           folder.filePath(QStringLiteral("writes.sqlite")));
    growTo(largeLedgerEvents);
    const OpeningFigures largest = ledgerCheck(path, key, rows, largeCheckRuns);
    printOpeningGrowth(smallest, largest);
    LedgerFile small{folder.filePath(QStringLiteral("small.sqlite")), 0};
    {
        TrainingStore store(small.path, key, false, std::nullopt, true);
        store.olderRowsChecked().waitForFinished();
        fillLedger(store, 0, smallLedgerEvents);
        small.rows = smallLedgerEvents;
    }
    LedgerFile large{path, rows};
    printOpeningsSideBySide(small, large, key);
    return 0;
}
