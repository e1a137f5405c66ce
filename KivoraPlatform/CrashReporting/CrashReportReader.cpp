#include "KivoraPlatform/CrashReporting/CrashReportReader.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <vector>

#include <csignal>

namespace kivora::CrashReportReader {

namespace {

/// One file-backed region of /proc/self/maps.
struct Mapping {
    quint64 start = 0;
    quint64 end = 0;
    QString file;
};

struct Module {
    QString file;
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

QString hexAddress(quint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

std::optional<Mapping> mappingFrom(const QByteArray &line)
{
    // start-end perms offset dev inode [path]
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6 || !fields.at(5).startsWith('/'))
        return std::nullopt;
    const QList<QByteArray> range = fields.at(0).split('-');
    bool startOk = false;
    bool endOk = false;
    Mapping mapping{range.value(0).toULongLong(&startOk, 16), range.value(1).toULongLong(&endOk, 16), {}};
    if (!startOk || !endOk)
        return std::nullopt;
    mapping.file = QString::fromUtf8(line.mid(line.indexOf('/')).trimmed());
    return mapping;
}

void readHeaderLine(RawReport &report, const QByteArray &key, const QByteArray &value)
{
    if (key == "signal")
        report.signal = value.toInt();
    else if (key == "thread")
        report.thread = value.toLongLong();
    else if (key == "time")
        report.time = value.toDouble();
    else if (key == "executable")
        report.executable = QString::fromUtf8(value);
    else if (key == "frame")
        report.frames.append(value.mid(2).toULongLong(nullptr, 16));
}

std::optional<RawReport> parse(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() != "kivora-crash 1")
        return std::nullopt;
    RawReport report;
    bool inMaps = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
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
            readHeaderLine(report, line.left(space), line.mid(space + 1));
    }
    if (report.signal <= 0)
        return std::nullopt;
    return report;
}

/// The mapped files as modules, each spanning all its regions, and the regions sorted by
/// start address with the module each belongs to. Linear in the regions but for the sort,
/// so a report with thousands of regions reads in a blink.
class ModuleMap {
public:
    explicit ModuleMap(const QList<Mapping> &mappings)
    {
        QHash<QString, qsizetype> moduleOfFile;
        m_regions.reserve(mappings.size());
        for (const Mapping &mapping : mappings) {
            const auto known = moduleOfFile.constFind(mapping.file);
            if (known == moduleOfFile.cend()) {
                moduleOfFile.insert(mapping.file, m_modules.size());
                m_regions.push_back({mapping.start, mapping.end, m_modules.size()});
                m_modules.append({mapping.file, mapping.start, mapping.end});
                continue;
            }
            Module &module = m_modules[*known];
            module.start = std::min(module.start, mapping.start);
            module.end = std::max(module.end, mapping.end);
            m_regions.push_back({mapping.start, mapping.end, *known});
        }
        std::stable_sort(m_regions.begin(), m_regions.end(),
                         [](const Region &a, const Region &b) { return a.start < b.start; });
    }

    /// The index of the module whose region holds `address`, or -1. The regions of a
    /// memory map never overlap, so the last region starting at or below it is the one.
    qsizetype moduleIndexAt(quint64 address) const
    {
        auto after = std::upper_bound(m_regions.begin(), m_regions.end(), address,
                                      [](quint64 value, const Region &region) { return value < region.start; });
        if (after == m_regions.begin())
            return -1;
        const Region &region = *std::prev(after);
        return address < region.end ? region.module : -1;
    }

    const Module &module(qsizetype index) const { return m_modules.at(index); }

private:
    struct Region {
        quint64 start;
        quint64 end;
        qsizetype module;
    };

    QList<Module> m_modules;
    std::vector<Region> m_regions;
};

QJsonObject debugImage(const Module &module)
{
    return {{"type", "elf"},
            {"code_file", module.file},
            {"image_addr", hexAddress(module.start)},
            {"image_size", qint64(module.end - module.start)}};
}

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
    QList<QJsonObject> images;
    QSet<qsizetype> imagesListed;
    for (quint64 address : report->frames) {
        CrashFrame frame{hexAddress(address), {}, {}, {}, {}, {}};
        if (const qsizetype index = modules.moduleIndexAt(address); index >= 0) {
            const Module &module = modules.module(index);
            frame.imageAddress = hexAddress(module.start);
            frame.package = module.file;
            frame.inApp = module.file == report->executable;
            if (!imagesListed.contains(index)) {
                imagesListed.insert(index);
                images.append(debugImage(module));
            }
        }
        stacktrace.frames.append(frame);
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
