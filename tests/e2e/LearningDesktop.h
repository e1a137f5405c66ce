#pragma once

#include "tests/support/ScreenReader.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

namespace kivora::test {

class DesktopSession;
class KivoraProcess;

/// What the desktop tests of the learning window share: a computer the parents set up
/// with one child without PIN (the program signs the child in by itself), and the real
/// program's window read through the screen reader and driven with real clicks and keys.
/// The waits and checks report through QTest and return early on a failure.
class LearningDesktop {
public:
    /// The parent PIN `parentPIN` and the child `child` on the entered desktop's computer;
    /// returns the child's profile id.
    static QUuid setUpComputer(const QString &parentPIN, const QString &child);

    LearningDesktop(ScreenReader &reader, XKeyInjector &input, XWindowProbe &display)
        : m_reader(reader)
        , m_input(input)
        , m_display(display)
    {
    }

    /// Waits for the program's window and focuses it; a failure reports the program's errors.
    void findWindow(KivoraProcess &kivora);
    /// Starts `kivora` on `desktop` with its web engine drawing in software (and without its
    /// sandbox when the tests run as root), finds its window and gives it `size`.
    void startWithWebPages(KivoraProcess &kivora, const DesktopSession &desktop, const QSize &size);
    uint32_t window() const { return m_window; }
    /// Whether a visible control of the program is called `name`.
    bool shows(const QString &name);
    /// Asks `condition` until it holds or `milliseconds` have passed; whether it held. Each
    /// ask reads the accessibility tree, which takes a good part of a second: the wait
    /// keeps to the clock, where QTRY_* counts its own pauses only and, with a failing
    /// condition, waits many times its timeout (and then as long again).
    static bool waitUntil(const std::function<bool()> &condition, int milliseconds);
    void waitFor(const QString &name);
    /// The names of the visible controls, for failure messages.
    QString describe();
    /// Clicks the button `name`, first turning the page down while it lies below the window
    /// or is not found.
    void clickButton(const QString &name);
    /// Clicks each theme's button in turn and saves a picture of the window for each, called
    /// "<name>-<theme>.png" in the screenshot folder; the first theme is chosen again after.
    void photographInEachTheme(const QString &name);
    /// Ctrl+Q and the parent PIN, then the program must end.
    void quitWithPIN(KivoraProcess &kivora, const QString &parentPIN);

    static inline const QString application = QStringLiteral("kivora");
    /// The names of the themes' buttons, the default first.
    static inline const QStringList themes{QStringLiteral("暖阳绘本"), QStringLiteral("护眼绿野"),
                                           QStringLiteral("星光夜读")};

private:
    /// Three notches of the mouse wheel over the page.
    void turnPageDown();
    /// Whether a visible control called `name` reads as checked.
    bool isChecked(const QString &name);
    /// A picture of the window once two taken a pause apart agree (its animations ended),
    /// or the last of a few when it keeps moving.
    QImage settledPicture();

    ScreenReader &m_reader;
    XKeyInjector &m_input;
    XWindowProbe &m_display;
    uint32_t m_window = 0;
};

} // namespace kivora::test
