// Building the bilingual dictionary's index from the whole shipped CC-CEDICT text, on a
// worker thread as the dictionary page does, with the memory it keeps; then look-ups of
// Chinese headwords, English senses, senses after their "to " and misses (p50, p99). The
// anchor, measured in the same run, reads the same text and cuts it into lines.
#include "KivoraCore/Vocabulary/BilingualDictionary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kivora;

namespace {

constexpr int lookupRuns = 20000;

/// Resident memory of this process in kB, from /proc/self/status.
long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double anchorMilliseconds()
{
    QElapsedTimer timer;
    timer.start();
    QFile file(BilingualDictionary::resourcePath());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype lines = QStringView(text).split(u'\n').size();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    std::printf("  (anchor read %lld lines)\n", static_cast<long long>(lines));
    return elapsed;
}

struct Figures {
    double p50 = 0;
    double p99 = 0;
};

Figures timeLookups(const BilingualDictionary::Index &index, const QStringList &terms)
{
    std::vector<double> times;
    times.reserve(lookupRuns);
    qsizetype found = 0;
    for (int i = 0; i < lookupRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        found += BilingualDictionary::translations(index, terms[i % terms.size()]).size();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    if (found < 0)
        std::printf("unreachable\n");
    return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

/// Every 50th key of a map, as look-up terms that are known to hit.
QStringList sampleKeys(const QHash<QString, QStringList> &map, bool withToPrefix)
{
    QStringList terms;
    qsizetype i = 0;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry, ++i) {
        if (i % 50 != 0)
            continue;
        if (!withToPrefix)
            terms.append(entry.key());
        else if (entry.key().startsWith(u"to "))
            terms.append(entry.key().mid(3).toUpper());
    }
    return terms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::printf("bilingual dictionary over the shipped CC-CEDICT text:\n");
    const double anchor = anchorMilliseconds();
    std::printf("  anchor: read the text and cut it into lines:   %8.1f ms\n", anchor);

    const long before = residentKilobytes();
    QElapsedTimer timer;
    timer.start();
    const BilingualDictionary::Index index =
        QtConcurrent::run(QThreadPool::globalInstance(), [] { return BilingualDictionary::loadIndex(); }).result();
    const double build = timer.nsecsElapsed() / 1e6;
    const long after = residentKilobytes();
    std::printf("  building the index on a worker thread:         %8.1f ms  (%.1f x anchor; goal under 1000 ms)\n",
                build, build / anchor);
    std::printf("  memory kept by the index:                      %8.1f MB  (%lld Chinese keys, %lld English keys)\n",
                (after - before) / 1024.0, static_cast<long long>(index.chineseIndex.size()),
                static_cast<long long>(index.englishIndex.size()));

    const struct {
        const char *title;
        QStringList terms;
    } kinds[] = {
        {"Chinese headword", sampleKeys(index.chineseIndex, false)},
        {"English sense, whole", sampleKeys(index.englishIndex, false)},
        {"English sense after its \"to \", any case", sampleKeys(index.englishIndex, true)},
        {"miss", QStringList{QStringLiteral("不存在的词语"), QStringLiteral("no such sense at all")}},
    };
    std::printf("one look-up, %d runs each (goal p99 under 5 ms):\n", lookupRuns);
    for (const auto &kind : kinds) {
        const Figures figures = timeLookups(index, kind.terms);
        std::printf("  %-42s p50 %7.4f ms  p99 %7.4f ms\n", kind.title, figures.p50, figures.p99);
    }
    return 0;
}
