#include "KivoraPlatform/CrashReporting/CrashReportReader.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include <csignal>

namespace kivora::CrashReportReader {

namespace {

/// One file-backed region of /proc/self/maps. The file is a piece of the report's text:
/// a report is read without a copy of each line, and only the files that frames run in
/// become strings.
struct Mapping {
    quint64 start = 0;
    quint64 end = 0;
    QByteArrayView file;
};

struct Module {
    QByteArrayView file;
    quint64 start = 0;
    quint64 end = 0;
};

struct RawReport {
    int signal = 0;
    qint64 thread = 0;
    std::optional<double> time;
    QString executable;
    QList<quint64> frames;
    QList<Mapping> mappings;
};

/// "0x" and `value` in lower-case hexadecimal, made in one allocation (a report has a
/// frame address for every line of a deep stack).
QString hexAddress(quint64 value)
{
    qsizetype digits = 1;
    while (digits < 16 && (value >> (4 * digits)) != 0)
        ++digits;
    QString text(2 + digits, Qt::Uninitialized);
    QChar *out = text.data();
    out[0] = u'0';
    out[1] = u'x';
    for (qsizetype at = 2 + digits - 1; at >= 2; --at, value >>= 4)
        out[at] = QLatin1Char("0123456789abcdef"[value & 0xf]);
    return text;
}

/// The value of each byte as a hexadecimal digit, lower- or upper-case; 16 for any other byte.
constexpr std::array<quint8, 256> hexDigitValues = [] {
    std::array<quint8, 256> values{};
    values.fill(16);
    for (int digit = 0; digit < 10; ++digit)
        values['0' + digit] = quint8(digit);
    for (int digit = 0; digit < 6; ++digit) {
        values['a' + digit] = quint8(10 + digit);
        values['A' + digit] = quint8(10 + digit);
    }
    return values;
}();

/// `text` as hexadecimal digits, lower- or upper-case; absent for anything else or a value
/// past 64 bits.
std::optional<quint64> hexNumber(QByteArrayView text)
{
    const char *at = text.data();
    const char *const end = at + text.size();
    while (end - at > 1 && *at == '0')
        ++at;
    if (at == end || end - at > 16)
        return std::nullopt;
    quint64 value = 0;
    for (; at != end; ++at) {
        const quint8 digit = hexDigitValues[quint8(*at)];
        if (digit > 15)
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

bool isCrashReportSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// The next run of non-space bytes of `line` from `position`, which moves past it; empty at
/// the line's end.
QByteArrayView nextCrashReportField(QByteArrayView line, qsizetype &position)
{
    const char *const begin = line.data();
    const char *const end = begin + line.size();
    const char *at = begin + position;
    while (at != end && isCrashReportSpace(*at))
        ++at;
    const char *const start = at;
    while (at != end && !isCrashReportSpace(*at))
        ++at;
    position = at - begin;
    return QByteArrayView(start, at - start);
}

std::optional<Mapping> mappingFrom(QByteArrayView line)
{
    // start-end perms offset dev inode [path]
    qsizetype position = 0;
    const QByteArrayView range = nextCrashReportField(line, position);
    for (int skipped = 0; skipped < 4; ++skipped)
        nextCrashReportField(line, position);
    // The path runs from its "/" to the line's end, spaces and all: only its start is looked for.
    while (position < line.size() && isCrashReportSpace(line[position]))
        ++position;
    if (position == line.size() || line[position] != '/')
        return std::nullopt;
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    QByteArrayView endText = range.sliced(dash + 1);
    if (const qsizetype secondDash = endText.indexOf('-'); secondDash >= 0)
        endText.truncate(secondDash);
    const std::optional<quint64> start = hexNumber(range.first(dash));
    const std::optional<quint64> end = hexNumber(endText);
    if (!start || !end)
        return std::nullopt;
    return Mapping{*start, *end, line.sliced(position).trimmed()};
}

void readHeaderLine(RawReport &report, QByteArrayView key, QByteArrayView value)
{
    // Frame lines come first: a deep stack is mostly them.
    if (key == "frame")
        report.frames.append(value.size() > 2 ? hexNumber(value.sliced(2).trimmed()).value_or(0) : 0);
    else if (key == "signal")
        report.signal = value.toInt();
    else if (key == "thread")
        report.thread = value.toLongLong();
    else if (key == "time")
        report.time = value.toDouble();
    else if (key == "executable")
        report.executable = QString::fromUtf8(value);
}

/// Reads the report's lines; the mappings' files point into `text`.
std::optional<RawReport> parse(const QByteArray &text)
{
    const QByteArrayView all(text);
    qsizetype lineEnd = all.indexOf('\n');
    if (all.first(lineEnd < 0 ? all.size() : lineEnd) != "kivora-crash 1")
        return std::nullopt;
    RawReport report;
    bool inMaps = false;
    while (lineEnd >= 0) {
        const qsizetype lineStart = lineEnd + 1;
        lineEnd = all.indexOf('\n', lineStart);
        const QByteArrayView line = all.sliced(lineStart, (lineEnd < 0 ? all.size() : lineEnd) - lineStart);
        if (inMaps) {
            if (const std::optional<Mapping> mapping = mappingFrom(line))
                report.mappings.append(*mapping);
            continue;
        }
        if (line == "maps") {
            inMaps = true;
            continue;
        }
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            readHeaderLine(report, line.first(space), line.sliced(space + 1));
    }
    if (report.signal <= 0)
        return std::nullopt;
    return report;
}

/// The mapped files as modules, each spanning all its regions, and the regions sorted by
/// start address with the module each belongs to. Linear in the regions but for a sort,
/// which a memory map in address order (as the kernel writes it) does not need, so a report
/// with thousands of regions reads in a blink.
class ModuleMap {
public:
    explicit ModuleMap(const QList<Mapping> &mappings)
    {
        QHash<QByteArrayView, qsizetype> moduleOfFile;
        std::vector<Region> regions;
        regions.reserve(mappings.size());
        for (const Mapping &mapping : mappings) {
            const auto known = moduleOfFile.constFind(mapping.file);
            if (known == moduleOfFile.cend()) {
                moduleOfFile.insert(mapping.file, m_modules.size());
                regions.push_back({mapping.start, mapping.end, m_modules.size()});
                m_modules.append({mapping.file, mapping.start, mapping.end});
                continue;
            }
            Module &module = m_modules[*known];
            module.start = std::min(module.start, mapping.start);
            module.end = std::max(module.end, mapping.end);
            regions.push_back({mapping.start, mapping.end, *known});
        }
        const auto byStart = [](const Region &a, const Region &b) { return a.start < b.start; };
        if (!std::is_sorted(regions.begin(), regions.end(), byStart))
            std::stable_sort(regions.begin(), regions.end(), byStart);
        m_starts.reserve(regions.size());
        for (const Region &region : regions)
            m_starts.push_back(region.start);
        m_regions = std::move(regions);
    }

    /// For each address, the index of the module whose region holds it, or -1. The regions
    /// of a memory map never overlap, so the last region starting at or below it is the one.
    std::vector<qsizetype> moduleIndexesAt(const QList<quint64> &addresses) const
    {
        std::vector<qsizetype> indexes(size_t(addresses.size()), -1);
        if (m_starts.empty())
            return indexes;
        // A deep stack looks up every frame. The searches run without branches on the data
        // (a mispredicted step per halving cost more than the rest of the report), a batch
        // of them a step at a time: their loads do not wait on one another.
        constexpr qsizetype batch = 16;
        const quint64 *const starts = m_starts.data();
        for (qsizetype begin = 0; begin < addresses.size(); begin += batch) {
            const qsizetype count = std::min(batch, addresses.size() - begin);
            const quint64 *const address = addresses.constData() + begin;
            const quint64 *first[batch];
            std::fill_n(first, count, starts);
            for (size_t remaining = m_starts.size(); remaining > 1;) {
                const size_t half = remaining / 2;
                for (qsizetype lane = 0; lane < count; ++lane)
                    first[lane] = first[lane][half] <= address[lane] ? first[lane] + half : first[lane];
                remaining -= half;
            }
            for (qsizetype lane = 0; lane < count; ++lane) {
                const size_t region = size_t(first[lane] - starts);
                if (starts[region] <= address[lane] && address[lane] < m_regions[region].end)
                    indexes[size_t(begin + lane)] = m_regions[region].module;
            }
        }
        return indexes;
    }

    const Module &module(qsizetype index) const { return m_modules.at(index); }
    qsizetype moduleCount() const { return m_modules.size(); }

private:
    struct Region {
        quint64 start;
        quint64 end;
        qsizetype module;
    };

    QList<Module> m_modules;
    std::vector<Region> m_regions;
    /// The regions' starts alone, in the same order: the search reads a quarter as much memory.
    std::vector<quint64> m_starts;
};

/// What the frames of one module share: its file, its start and whether it is the program.
struct ListedModule {
    QString file;
    QString start;
    bool inApp = false;
};

} // namespace

QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("SIGSEGV");
    case SIGABRT:
        return QStringLiteral("SIGABRT");
    case SIGBUS:
        return QStringLiteral("SIGBUS");
    case SIGILL:
        return QStringLiteral("SIGILL");
    case SIGFPE:
        return QStringLiteral("SIGFPE");
    }
    return QStringLiteral("SIG") + QString::number(signal);
}

std::optional<CrashEvent> read(const QByteArray &text)
{
    const std::optional<RawReport> report = parse(text);
    if (!report)
        return std::nullopt;
    const ModuleMap modules(report->mappings);
    CrashStacktrace stacktrace;
    stacktrace.frames.reserve(report->frames.size());
    QList<CrashDebugImage> images;
    // The file and start of each module that a frame runs in, made once and shared by its
    // frames; listed as an image then.
    std::vector<ListedModule> listed(modules.moduleCount());
    const std::vector<qsizetype> moduleOfFrame = modules.moduleIndexesAt(report->frames);
    for (qsizetype frameIndex = 0; frameIndex < report->frames.size(); ++frameIndex) {
        // Made in place: a frame is large, and a deep stack has tens of thousands.
        CrashFrame &frame = stacktrace.frames.emplaceBack();
        frame.instructionAddress = hexAddress(report->frames[frameIndex]);
        if (const qsizetype index = moduleOfFrame[size_t(frameIndex)]; index >= 0) {
            ListedModule &known = listed[index];
            if (known.file.isEmpty()) {
                const Module &module = modules.module(index);
                known.file = QString::fromUtf8(module.file);
                known.start = hexAddress(module.start);
                known.inApp = known.file == report->executable;
                images.append({QStringLiteral("elf"), known.file, known.start, qint64(module.end - module.start), {}});
            }
            frame.imageAddress = known.start;
            frame.package = known.file;
            frame.inApp = known.inApp;
        }
    }
    const QString name = signalName(report->signal);
    CrashEvent event;
    event.eventId = CrashEvent::newEventId();
    event.timestamp = report->time;
    event.level = QStringLiteral("fatal");
    event.exceptions = QList<CrashException>{
        {name, name, report->thread, CrashMechanism{QStringLiteral("signal"), false}, stacktrace}};
    event.threads = QList<CrashThread>{{report->thread, std::nullopt, true, true, std::nullopt}};
    event.debugImages = images;
    return event;
}

} // namespace kivora::CrashReportReader
