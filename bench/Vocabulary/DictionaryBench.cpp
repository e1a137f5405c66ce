// The bilingual dictionary as the dictionary page uses it, in a fresh process: the first
// look-up on a worker thread (the compact index the build made is searched where the
// resource lies, so this is all the start-up it has), beside a second look-up, and the memory
// it keeps before and after the pages it touched are given back; beside that, a Python dict
// of the same text built by python3 (its own clock, without its start), and look-ups of
// Chinese headwords, English senses, senses after their "to " and misses (p50, p99).
#include "KivoraCore/Vocabulary/BilingualDictionary.h"
#include "KivoraCore/Vocabulary/DictionaryText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kivora;

namespace {

constexpr int lookupRuns = 20000;

/// Resident memory of this process in kB, from /proc/self/status: all of it ("VmRSS"), or the
/// pages of mapped files ("RssFile"), where the program's resources lie.
long residentKilobytes(const QByteArray &field = "VmRSS")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLong();
    }
    return -1;
}

/// Milliseconds python3 takes to read the text and build a dict of headwords to senses and
/// of lower-cased senses to headwords, by its own clock; -1 when it cannot be run.
double pythonDictMilliseconds()
{
    static const char *const script = R"(
import sys, time
start = time.perf_counter()
chinese, english = {}, {}
with open(sys.argv[1], encoding='utf-8') as text:
    for line in text:
        if line.startswith('#'):
            continue
        fields = line.split(' ', 2)
        if len(fields) < 3 or '/' not in fields[2]:
            continue
        senses = [s for s in fields[2][fields[2].index('/'):].strip().split('/') if s and not s.startswith('CL:')]
        for headword in {fields[0], fields[1]}:
            chinese.setdefault(headword, []).extend(senses)
        for sense in senses:
            lower = sense.lower()
            english.setdefault(lower, []).append(fields[1])
            if lower.startswith('to '):
                english.setdefault(lower[3:], []).append(fields[1])
print((time.perf_counter() - start) * 1000)
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script),
                                            QStringLiteral(KIVORA_DICTIONARY_TEXT)});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toDouble();
}

double lookupOnWorker(const QString &term)
{
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::run(QThreadPool::globalInstance(), [term] { return BilingualDictionary::translations(term); })
        .waitForFinished();
    return timer.nsecsElapsed() / 1e6;
}

struct Figures {
    double p50 = 0;
    double p99 = 0;
};

Figures timeLookups(const QStringList &terms)
{
    std::vector<double> times;
    times.reserve(lookupRuns);
    qsizetype found = 0;
    for (int i = 0; i < lookupRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        found += BilingualDictionary::translations(terms[i % terms.size()]).size();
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

void printMemory(const char *title, long before, const char *goal, const QByteArray &field = "VmRSS")
{
    std::printf("  %-50s %8.1f MiB  (%s)\n", title, (residentKilobytes(field) - before) / 1024.0, goal);
}

constexpr const char *openPageGoal = "goal at most 15 MiB while the page is open";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::printf("bilingual dictionary (the compact index the build made from the shipped text):\n");
    const long before = residentKilobytes();
    const long mappedBefore = residentKilobytes("RssFile");
    const double first = lookupOnWorker(QStringLiteral("苹果"));
    const double second = lookupOnWorker(QStringLiteral("apple"));
    std::printf("  anchor: a second look-up on a worker:            %8.2f ms\n", second);
    std::printf("  first look-up on a worker, fresh process:        %8.2f ms  (%.1f x anchor; goal at most 150 ms)\n",
                first, first / second);
    printMemory("memory kept after the first look-ups:", before, openPageGoal);

    const double python = pythonDictMilliseconds();
    std::printf("  anchor: a Python dict of the same text:          %8.1f ms\n", python);
    std::printf("  index ready at run time (the first look-up):     %8.2f ms  (%.4f x anchor; goal at most 0.1 x)\n",
                first, first / python);

    QElapsedTimer timer;
    timer.start();
    const DictionaryText text = DictionaryText::read(QStringLiteral(KIVORA_DICTIONARY_TEXT));
    std::printf("  the build's reading of the text (for the record): %7.1f ms  (%.2f x the Python dict)\n",
                timer.nsecsElapsed() / 1e6, timer.nsecsElapsed() / 1e6 / python);

    const struct {
        const char *title;
        QStringList terms;
    } kinds[] = {
        {"Chinese headword", sampleKeys(text.chineseIndex, false)},
        {"English sense, whole", sampleKeys(text.englishIndex, false)},
        {"English sense after its \"to \", any case", sampleKeys(text.englishIndex, true)},
        {"miss", QStringList{QStringLiteral("不存在的词语"), QStringLiteral("no such sense at all")}},
    };
    std::printf("one look-up, %d runs each (goal p99 under 5 ms):\n", lookupRuns);
    for (const auto &kind : kinds) {
        const Figures figures = timeLookups(kind.terms);
        std::printf("  %-42s p50 %7.4f ms  p99 %7.4f ms\n", kind.title, figures.p50, figures.p99);
    }
    std::printf("pages of mapped files resident beyond those at the start (the index's, and code run since):\n");
    printMemory("after 80,000 look-ups of every kind:", mappedBefore, openPageGoal, "RssFile");
    BilingualDictionary::releaseMemory();
    printMemory("after leaving the page:", mappedBefore, "goal: the index's pages given back", "RssFile");
    return 0;
}
