// Time to the first page of the parent's activity log over a journal of 10,000 lines, for
// the filters the page offers, each beside its anchor measured in the same run: a plain read
// of the lines that page shows (open, read each run of adjacent lines, close). Reading the
// whole file once is printed as well, and each page as its first read in the process (the
// log keeps the lines it decoded). An argument runs only the cases whose name contains it.
#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraCore/Activity/ActivityLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace kivora;

namespace {

constexpr int journalLines = 10000; // and one more written through the journal
constexpr int rounds = 30;
/// The page asks for one more than it shows to learn whether older entries exist.
constexpr qint64 pageLimit = 101;

const QUuid benchChild = QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111"));

/// A journal of the usual mix: a child's pages and sign-ins, the app's starts, a parent's
/// verifications, one line in a hundred of them a watch.
/// Written in one go: the lines are what `append` writes, without its fsync per line.
void writeJournal(const QString &path)
{
    QByteArray bytes;
    for (int number = 0; number < journalLines; ++number) {
        ActivityLine line;
        line.eventID = QUuid::createUuid();
        line.date = Date::fromUnixSeconds(1710000000 + number * 60);
        line.actor = QStringLiteral("小明");
        line.profileID = benchChild;
        line.action = QStringLiteral("使用模块");
        line.detail = QStringLiteral("正在练习打字");
        line.loggedModule = ActivityModule::typing;
        if (number % 10 == 0) {
            line.actor = QStringLiteral("系统");
            line.profileID.reset();
            line.action = QStringLiteral("应用启动");
            line.detail.clear();
            line.loggedModule = ActivityModule::lifecycle;
        } else if (number % 100 == 1) {
            line.action = QStringLiteral("观看视频");
            line.loggedModule = ActivityModule::videoWatching;
            line.video = VideoWatch{QStringLiteral("海底世界"), VideoWatch::Source::reward, 600};
        }
        bytes += line.encoded() + '\n';
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Median milliseconds of `count` runs of `work`.
double medianMilliseconds(const std::function<void()> &work, int count = rounds)
{
    std::vector<double> times;
    for (int round = 0; round < count; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

/// The byte ranges of the lines `page` shows, adjacent lines joined into one range.
std::vector<std::pair<qint64, qint64>> shownRanges(const QByteArray &journal, const QList<ActivityRecord> &page)
{
    std::vector<std::pair<qint64, qint64>> ranges;
    for (const ActivityRecord &record : page) {
        const qint64 end = journal.indexOf('\n', record.id) + 1;
        if (!ranges.empty() && ranges.back().first == end)
            ranges.back().first = record.id;
        else
            ranges.emplace_back(record.id, end);
    }
    return ranges;
}

/// Opens the journal, reads each of `ranges` and closes it again.
void readRanges(const QString &path, const std::vector<std::pair<qint64, qint64>> &ranges)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        std::abort();
    QByteArray buffer;
    for (const auto &[start, end] : ranges) {
        buffer.resize(end - start);
        if (!file.seek(start) || file.read(buffer.data(), buffer.size()) != buffer.size())
            std::abort();
    }
}

void report(const char *what, double milliseconds, double anchor)
{
    std::printf("%-46s %8.3f ms  (%5.2f x its anchor %.3f ms)\n", what, milliseconds, milliseconds / anchor, anchor);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("activity.jsonl"));
    writeJournal(path);
    const ActivityLog log(path, ActivityLog::AppendOnlyFlag::off);
    // One line written as the program writes them, which also brings an index up to date.
    log.append({.date = Date::fromUnixSeconds(1710000000 + journalLines * 60),
                .actor = QStringLiteral("小明"),
                .profile = benchChild,
                .action = QStringLiteral("使用模块"),
                .detail = QStringLiteral("正在练习打字"),
                .module = ActivityModule::typing});
    const qint64 size = QFile(log.file()).size();

    const double wholeFile = medianMilliseconds([&] {
        QFile file(log.file());
        file.open(QIODevice::ReadOnly);
        volatile qsizetype length = file.readAll().size();
        (void)length;
    });
    std::printf("journal: %d lines, %lld bytes; median of %d runs\n", journalLines, static_cast<long long>(size),
                rounds);
    std::printf("%-46s %8.3f ms\n", "read the whole file once", wholeFile);
    QFile journalFile(log.file());
    if (!journalFile.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray journal = journalFile.readAll();

    struct Case {
        const char *name;
        ActivityFilter filter;
        ActivitySubject subject;
    };
    const Case cases[] = {
        {"first page, everything", ActivityFilter::all(), ActivitySubject::all()},
        {"first page, one child", ActivityFilter::all(), ActivitySubject::child(benchChild)},
        {"first page, entries without a child", ActivityFilter::all(), ActivitySubject::device()},
        {"first page, video watching (1 line in 100)", ActivityFilter::module(ActivityModule::videoWatching),
         ActivitySubject::all()},
    };
    // An argument picks the cases whose name contains it (for a profiler's run).
    const QString only = app.arguments().value(1);
    for (const Case &benchCase : cases) {
        if (!QString::fromUtf8(benchCase.name).contains(only))
            continue;
        const auto readFirstPage = [&](const ActivityLog &reader) {
            const QList<ActivityRecord> page =
                reader.readPage(std::nullopt, benchCase.filter, pageLimit, benchCase.subject, std::nullopt);
            if (page.isEmpty())
                std::abort();
        };
        const double time = medianMilliseconds([&] { readFirstPage(log); });
        // The same page of a log that has decoded no line yet, as on the program's first read.
        std::vector<double> firstTimes;
        for (int round = 0; round < rounds; ++round) {
            const ActivityLog fresh(path, ActivityLog::AppendOnlyFlag::off);
            firstTimes.push_back(medianMilliseconds([&] { readFirstPage(fresh); }, 1));
        }
        const double firstTime = median(firstTimes);
        const QList<ActivityRecord> page =
            log.readPage(std::nullopt, benchCase.filter, pageLimit, benchCase.subject, std::nullopt);
        const qsizetype shown = std::min<qsizetype>(page.size(), pageLimit - 1);
        const std::vector<std::pair<qint64, qint64>> ranges = shownRanges(journal, page.first(shown));
        const double anchor = medianMilliseconds([&] { readRanges(log.file(), ranges); });
        report(benchCase.name, time, anchor);
        report("  the same, its first read in the process", firstTime, anchor);
    }
    return 0;
}
