// Saves and fetches per second through the cloud stand-in, and the delay of a push from
// one process to another, beside plain SQLite inserts and selects measured in the same run.
// The goal: a save at most 3 times a plain insert of the same durability (WAL, synchronous
// NORMAL, one transaction each), a fetch at most 3 times a plain select of the row.
//
// bench_cloud                      runs the benchmark
// bench_cloud listen <folder> <account>   (internal) the other process: prints the receipt time of each push
//
// Under callgrind (valgrind --tool=callgrind bench_cloud) each timed round is dumped as a part
// of its own ("inserts", "selects", "saves", "fetches"), all threads together: a part's total
// divided by the operations gives instructions per operation, the same way for both sides.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define KIVORA_BENCH_PART_BEGINS() CALLGRIND_ZERO_STATS
#define KIVORA_BENCH_PART_ENDS(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define KIVORA_BENCH_PART_BEGINS()
#define KIVORA_BENCH_PART_ENDS(name)
#endif

using namespace kivora;

namespace {

constexpr int operations = 500;
constexpr int rounds = 5;
constexpr int pushes = 20;

template <typename T>
T finish(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    std::optional<T> result;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        result = co_await task;
        done = true;
        loop.quit();
    };
    QCoro::Task<> running = runner();
    if (!done)
        loop.exec();
    return std::move(*result);
}

qint64 nowMicroseconds()
{
    return QDateTime::currentMSecsSinceEpoch() * 1000; // wall clock: shared by both processes
}

double perSecond(qint64 nanoseconds)
{
    return operations * 1e9 / double(nanoseconds);
}

/// The plain SQLite anchor: the same durability (WAL, synchronous NORMAL, one transaction
/// per insert), a row of the same size.
class PlainSqlite {
public:
    explicit PlainSqlite(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE t(name TEXT PRIMARY KEY, body BLOB)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, "INSERT INTO t VALUES (?, ?)", -1, &m_insert, nullptr);
        sqlite3_prepare_v2(m_db, "SELECT body FROM t WHERE name = ?", -1, &m_select, nullptr);
    }
    ~PlainSqlite()
    {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_select);
        sqlite3_close(m_db);
    }

    qint64 inserts(int round)
    {
        const QByteArray body(200, 'x');
        QElapsedTimer timer;
        KIVORA_BENCH_PART_BEGINS();
        timer.start();
        for (int i = 0; i < operations; ++i) {
            sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const QByteArray name = "r" + QByteArray::number(round * operations + i);
            sqlite3_bind_text(m_insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(m_insert, 2, body.constData(), int(body.size()), SQLITE_TRANSIENT);
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        }
        const qint64 elapsed = timer.nsecsElapsed();
        KIVORA_BENCH_PART_ENDS("inserts");
        return elapsed;
    }

    qint64 selects(int round)
    {
        qint64 bodyBytes = 0; // the row is read, as a fetch reads it
        QElapsedTimer timer;
        KIVORA_BENCH_PART_BEGINS();
        timer.start();
        for (int i = 0; i < operations; ++i) {
            const QByteArray name = "r" + QByteArray::number(round * operations + i);
            sqlite3_bind_text(m_select, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(m_select) == SQLITE_ROW)
                bodyBytes += sqlite3_column_bytes(m_select, 0);
            sqlite3_reset(m_select);
        }
        const qint64 elapsed = timer.nsecsElapsed();
        KIVORA_BENCH_PART_ENDS("selects");
        if (bodyBytes != qint64(operations) * 200)
            std::printf("anchor: a select missed its row\n");
        return elapsed;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_select = nullptr;
};

CloudRecord noteRecord(const CloudZoneID &zone, int index)
{
    CloudRecord record(QStringLiteral("KVNote"), {QStringLiteral("note-%1").arg(index), zone});
    record.setValue(QStringLiteral("payload"), QByteArray(200, 'x'));
    return record;
}

// One coroutine awaits the operations one after another, as a caller does.
QCoro::Task<qint64> timedSaves(CloudDatabase database, CloudZoneID zone, int round)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < operations; ++i)
        co_await database.saveRecord(noteRecord(zone, round * operations + i));
    co_return timer.nsecsElapsed();
}

QCoro::Task<qint64> timedFetches(CloudDatabase database, CloudZoneID zone, int round)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < operations; ++i)
        co_await database.fetchRecord({QStringLiteral("note-%1").arg(round * operations + i), zone});
    co_return timer.nsecsElapsed();
}

/// Elapsed times of the rounds of one kind of operation.
struct Times {
    QList<qint64> rounds;

    qint64 best() const { return *std::min_element(rounds.cbegin(), rounds.cend()); }
    qint64 median() const
    {
        QList<qint64> sorted = rounds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

void printRates(const char *what, const Times &times)
{
    std::printf("%-48s best %7.0f/s, median %7.0f/s\n", what, perSecond(times.best()), perSecond(times.median()));
}

void printRatio(const char *what, const Times &cloud, const Times &anchor)
{
    std::printf("%-48s best %5.2fx, median %5.2fx (goal: at most 3x)\n", what,
                double(cloud.best()) / double(anchor.best()), double(cloud.median()) / double(anchor.median()));
}

// The rounds take turns (inserts, selects, saves, fetches), so that a busy moment of the
// machine falls on both sides alike; the best and the median round of each are printed.
void savesAndFetches(PlainSqlite &plain, CloudContainer &container, const CloudZoneID &zone)
{
    Times inserts, selects, saves, fetches;
    for (int round = 0; round < rounds; ++round) {
        inserts.rounds.append(plain.inserts(round));
        selects.rounds.append(plain.selects(round));
        KIVORA_BENCH_PART_BEGINS();
        saves.rounds.append(finish(timedSaves(container.privateDatabase(), zone, round)));
        KIVORA_BENCH_PART_ENDS("saves");
        KIVORA_BENCH_PART_BEGINS();
        fetches.rounds.append(finish(timedFetches(container.privateDatabase(), zone, round)));
        KIVORA_BENCH_PART_ENDS("fetches");
    }
    printRates("anchor: plain SQLite inserts (one transaction each):", inserts);
    printRates("anchor: plain SQLite selects by key:", selects);
    printRates("cloud saves (one record each, awaited):", saves);
    printRates("cloud fetches (one record each, awaited):", fetches);
    printRatio("save time / plain insert time:", saves, inserts);
    printRatio("fetch time / plain select time:", fetches, selects);
}

void pushDelay(CloudContainer &container, const CloudZoneID &zone, const QString &folder, const QString &account)
{
    finish(container.privateDatabase().saveSubscription({QStringLiteral("bench-push"), QStringLiteral("KVNote")}));
    QProcess listener;
    listener.start(QCoreApplication::applicationFilePath(), {QStringLiteral("listen"), folder, account});
    listener.waitForStarted();
    while (!listener.canReadLine())
        listener.waitForReadyRead(10000); // "watching"
    listener.readLine();
    QList<qint64> delays;
    for (int i = 0; i < pushes; ++i) {
        const qint64 sent = nowMicroseconds();
        finish(container.privateDatabase().saveRecord(noteRecord(zone, rounds * operations + i)));
        while (!listener.canReadLine())
            listener.waitForReadyRead(10000);
        delays.append(listener.readLine().trimmed().toLongLong() - sent);
    }
    listener.kill();
    listener.waitForFinished();
    std::sort(delays.begin(), delays.end());
    std::printf("push delay to another process (save start to receipt, %d pushes): median %.1f ms, max %.1f ms\n",
                pushes, delays[pushes / 2] / 1000.0, delays.last() / 1000.0);
}

int listen(const QString &folder, const QString &account)
{
    CloudContainer container(folder, account);
    QObject::connect(&container, &CloudContainer::pushReceived, [](const CloudPush &) {
        std::printf("%lld\n", static_cast<long long>(nowMicroseconds()));
        std::fflush(stdout);
    });
    QObject::connect(&container, &CloudContainer::watchingPushes, [] {
        std::printf("watching\n");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.value(1) == QLatin1String("listen"))
        return listen(arguments.value(2), arguments.value(3));

    QTemporaryDir folder;
    PlainSqlite plain(folder.filePath(QStringLiteral("anchor.sqlite")));
    const QString cloudFolder = folder.filePath(QStringLiteral("cloud"));
    const QString account = QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128);
    CloudContainer container(cloudFolder, account);
    const CloudZoneID zone{QStringLiteral("Bench")};
    finish(container.privateDatabase().saveZone(zone));
    savesAndFetches(plain, container, zone);
    pushDelay(container, zone, cloudFolder, account);
    return 0;
}
