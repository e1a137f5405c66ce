/*
 * Times typed keys one at a time: `run()` asks for a character, turns it into an X key code, taps
 * it and spins a local event loop until the probe reports the frame that shows its change. The
 * constructor ties the watched property's notify signal to the probe, which is what starts each
 * detection. Press and frame are stamped by the same steady clock, so they can be subtracted. The
 * first failure ends the run and drops the figures gathered so far.
 */
#include "bench/Practice/KeyToFrameRun.h"

#include "bench/Practice/FrameProbe.h"
#include "tests/support/XKeyInjector.h"

#include <QEventLoop>
#include <QHash>
#include <QQmlProperty>
#include <QTimer>

namespace kivora::bench {

namespace {

/// How long a key may take to show before the run gives up.
constexpr int frameTimeoutMilliseconds = 5000;

/// Runs the event loop until the probe saw its frame or `milliseconds` have passed.
void waitForFrame(const FrameProbe &probe, int milliseconds)
{
    QEventLoop loop;
    // Queued, because `shown` is emitted on the render thread while the loop has to quit in the
    // thread that runs it.
    QObject::connect(&probe, &FrameProbe::shown, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void idle(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

} // namespace

std::optional<quint8> keyCodeOf(const QString &character)
{
    // Evdev scan codes + 8, row by row.
    static const QHash<QString, quint8> codes = [] {
        QHash<QString, quint8> table;
        const auto addRow = [&table](const char *keys, quint8 first) {
            for (int i = 0; keys[i] != 0; ++i)
                table.insert(QString(QChar::fromLatin1(keys[i])), quint8(first + i));
        };
        // Codes are consecutive along a row: `q` is 24, `w` 25 and `]` 35.
        addRow("qwertyuiop[]", 24);
        addRow("asdfghjkl;'", 38);
        addRow("zxcvbnm,./", 52);
        table.insert(QStringLiteral(" "), 65);
        return table;
    }();
    const auto found = codes.constFind(character);
    return found == codes.cend() ? std::nullopt : std::optional<quint8>(*found);
}

KeyToFrameRun::KeyToFrameRun(QQuickWindow &window, QObject &watched, const char *property,
                             test::XKeyInjector &keyboard)
    : m_probe(window), m_keyboard(keyboard)
{
    QQmlProperty(&watched, QString::fromLatin1(property)).connectNotifySignal(&m_probe, SLOT(markChange()));
}

std::optional<KeyToFrameFigures> KeyToFrameRun::run(int keys, int paceMilliseconds,
                                                    const std::function<QString()> &nextKey, QString &error)
{
    FrameProbe &probe = m_probe;
    KeyToFrameFigures figures;
    const int swapsBefore = probe.swaps();
    const CpuTimes start = CpuTimes::now();
    for (int key = 0; key < keys; ++key) {
        const QString character = nextKey();
        const std::optional<quint8> code = keyCodeOf(character);
        if (!code) {
            error = QStringLiteral("no key code for \"%1\"").arg(character);
            return std::nullopt;
        }
        // Must precede the tap: `markChange()` only leaves Idle, so a leftover Shown state would
        // ignore the new change and pass off the previous frame as this key's.
        probe.reset();
        const qint64 pressed = FrameProbe::steadyNanoseconds();
        const CpuTimes cpuAtPress = CpuTimes::now();
        m_keyboard.tap(*code);
        waitForFrame(probe, frameTimeoutMilliseconds);
        if (!probe.frameShown()) {
            error = QStringLiteral("key %1 (\"%2\") never showed").arg(key).arg(character);
            return std::nullopt;
        }
        const FrameProbe::Frame frame = probe.frame();
        figures.latencyMilliseconds.push_back(milliseconds(frame.nanoseconds - pressed));
        figures.keyToFrameCpuMilliseconds.push_back((frame.cpu - cpuAtPress).process);
        // The pace counts from the press: at 300 ms, a key shown after 40 ms idles another 260. A
        // key slower than the pace leaves nothing to wait for, and the next follows at once.
        idle(paceMilliseconds - int(milliseconds(FrameProbe::steadyNanoseconds() - pressed)));
    }
    figures.total = CpuTimes::now() - start;
    figures.keys = keys;
    figures.frames = probe.swaps() - swapsBefore;
    return figures;
}

} // namespace kivora::bench
