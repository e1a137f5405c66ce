// Saves and fetches per second through the cloud stand-in, and the delay of a push from
// one process to another, beside plain SQLite inserts and selects measured in the same run.
// The goal: a save at most 3 times a plain insert of the same durability (WAL, synchronous
// NORMAL, one transaction each), a fetch at most 3 times a plain select of the row.
//
// bench_cloud                      runs the benchmark
// bench_cloud listen <folder> <account>   (internal) the other process: prints the receipt time of each push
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

using namespace kivora;

namespace {

constexpr int operations = 500;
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

double perSecond(int count, qint64 nanoseconds)
{
    return count * 1e9 / double(nanoseconds);
}

void plainSqlite(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE t(name TEXT PRIMARY KEY, body BLOB)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr);
    const QByteArray body(200, 'x');
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < operations; ++i) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const QByteArray name = "r" + QByteArray::number(i);
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const qint64 insertNs = timer.nsecsElapsed();
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT body FROM t WHERE name = ?", -1, &select, nullptr);
    qint64 bodyBytes = 0; // the row is read, as a fetch reads it
    timer.restart();
    for (int i = 0; i < operations; ++i) {
        const QByteArray name = "r" + QByteArray::number(i);
        sqlite3_bind_text(select, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(select) == SQLITE_ROW)
            bodyBytes += sqlite3_column_bytes(select, 0);
        sqlite3_reset(select);
    }
    const qint64 selectNs = timer.nsecsElapsed();
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
    std::printf("anchor: plain SQLite inserts (one transaction each): %.0f/s\n", perSecond(operations, insertNs));
    std::printf("anchor: plain SQLite selects by key:                 %.0f/s (%lld bytes read)\n",
                perSecond(operations, selectNs), static_cast<long long>(bodyBytes));
}

CloudRecord noteRecord(const CloudZoneID &zone, int index)
{
    CloudRecord record(QStringLiteral("KVNote"), {QStringLiteral("note-%1").arg(index), zone});
    record.setValue(QStringLiteral("payload"), QByteArray(200, 'x'));
    return record;
}

// One coroutine awaits the operations one after another, as a caller does.
QCoro::Task<qint64> timedSaves(CloudDatabase database, CloudZoneID zone)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < operations; ++i)
        co_await database.saveRecord(noteRecord(zone, i));
    co_return timer.nsecsElapsed();
}

QCoro::Task<qint64> timedFetches(CloudDatabase database, CloudZoneID zone)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < operations; ++i)
        co_await database.fetchRecord({QStringLiteral("note-%1").arg(i), zone});
    co_return timer.nsecsElapsed();
}

void savesAndFetches(CloudContainer &container, const CloudZoneID &zone)
{
    const qint64 saveNs = finish(timedSaves(container.privateDatabase(), zone));
    const qint64 fetchNs = finish(timedFetches(container.privateDatabase(), zone));
    std::printf("cloud saves (one record each, awaited):     %.0f/s\n", perSecond(operations, saveNs));
    std::printf("cloud fetches (one record each, awaited):   %.0f/s\n", perSecond(operations, fetchNs));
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
        finish(container.privateDatabase().saveRecord(noteRecord(zone, operations + i)));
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
    const auto sayWatching = [] {
        std::printf("watching\n");
        std::fflush(stdout);
    };
    // The watch may have begun already, inside the container's constructor, when its first
    // look at the store came back before the constructor's coroutine waited for it.
    if (container.isWatchingPushes())
        sayWatching();
    else
        QObject::connect(&container, &CloudContainer::watchingPushes, sayWatching);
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
    plainSqlite(folder.filePath(QStringLiteral("anchor.sqlite")));
    const QString cloudFolder = folder.filePath(QStringLiteral("cloud"));
    const QString account = QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128);
    CloudContainer container(cloudFolder, account);
    const CloudZoneID zone{QStringLiteral("Bench")};
    finish(container.privateDatabase().saveZone(zone));
    savesAndFetches(container, zone);
    pushDelay(container, zone, cloudFolder, account);
    return 0;
}
