#pragma once

#include "bench/Practice/CpuTimes.h"
#include "bench/Practice/FrameProbe.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;
class QQuickWindow;

namespace kivora::test {
class XKeyInjector;
}

namespace kivora::bench {

/// What a run of key presses cost.
struct KeyToFrameFigures {
    int keys = 0;
    int frames = 0;
    /// Per key: from the X key press to the swap of the first frame that shows its change.
    std::vector<double> latencyMilliseconds;
    /// Per key: process CPU spent between the key press and that swap.
    std::vector<double> keyToFrameCpuMilliseconds;
    /// Over the whole run, each key followed by the rest of its pace interval.
    CpuTimes total;
};

/// Presses keys on the X display, one every `paceMilliseconds`, into a shown and focused
/// window, and times each until the window shows the change it caused: `watched`'s
/// `property` changes once per key the window takes. `nextKey` names the character to type.
/// The window's render thread calls into the run: destroy the window first.
class KeyToFrameRun {
public:
    KeyToFrameRun(QQuickWindow &window, QObject &watched, const char *property, test::XKeyInjector &keyboard);

    /// Nothing, with `error` set, when a key has no key code or its frame never came.
    std::optional<KeyToFrameFigures> run(int keys, int paceMilliseconds, const std::function<QString()> &nextKey,
                                         QString &error);

private:
    FrameProbe m_probe;
    test::XKeyInjector &m_keyboard;
};

/// The X key code (US layout) of a character the lessons type; nothing for others.
std::optional<quint8> keyCodeOf(const QString &character);

} // namespace kivora::bench
