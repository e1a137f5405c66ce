#pragma once

#include "tests/support/ScreenReader.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

namespace kivora::test {

class DesktopSession;
class KivoraProcess;

/// What the desktop road tests do with the real program: start it on a test desktop as the
/// desktop starts it, read it through the screen reader, click its buttons, type into its
/// fields with real keys, read its journal and quit it with the parent PIN. Failures are
/// reported with QtTest's macros, so callers check QTest::currentTestFailed().
class FamilyDesktopDriver {
public:
    static inline const QString application = QStringLiteral("kivora");

    bool isConnected() const { return m_display.isConnected() && m_input.isConnected(); }
    XKeyInjector &input() { return m_input; }

    /// Moves this process onto the test's desktop, whose keychain its code then uses.
    static bool enter(DesktopSession &desktop);
    /// A computer a parent set up before: the parent PIN `parentPIN` and the profile of the
    /// child `childName`, made by the profile store the way the parent centre makes it, with
    /// `childPIN` as its child PIN.
    static void setUpComputer(const QString &parentPIN, const QString &childName,
                              const std::optional<QString> &childPIN);

    /// Starts the program as the desktop starts it, not in test mode and readable by the
    /// screen reader, and focuses its window once it shows; nothing when it does not.
    std::optional<uint32_t> launch(KivoraProcess &kivora, const DesktopSession &desktop, ScreenReader &reader);
    /// Ctrl+Q, then `parentPIN` on the card the quit guard raises, once the reader shows it.
    void quitWithParentPIN(ScreenReader &reader, KivoraProcess &kivora, uint32_t window, const QString &parentPIN);

    /// A protected single child is not signed in by itself: picks `childName` in the chooser,
    /// types three wrong PINs, each journaled as a refused sign-in, then `rightPIN`, which
    /// the lock-out refuses too, naming the end of the wait; nobody is signed in.
    void lockOutChildPIN(ScreenReader &reader, const QString &childName, const QString &rightPIN);

    /// The family's child `childName` arrives in the chooser within `limitMs` and is signed
    /// in there, or already is, as the only child: the learning hall shows.
    void signInFamilyChild(ScreenReader &reader, const QString &childName, int limitMs);

    /// Clicks the `index`th text field named `name` and types `text` into it.
    void typeInto(ScreenReader &reader, const QString &name, const QString &text, int index = 0);
    /// Clicks the middle of the button named `name` once it shows in one place.
    void clickButton(ScreenReader &reader, const QString &name);
    /// Clicks the middle of the first control named `name` (of the role `role`, when one is
    /// given) once it shows, then lets the program take the click.
    void clickNamed(ScreenReader &reader, const QString &name, const QString &role = QString());
    /// Opens the drop-down list named `list` and clicks its entry `entry`.
    void choose(ScreenReader &reader, const QString &list, const QString &entry);
    /// Waits for a control named `name` to show.
    void waitFor(ScreenReader &reader, const QString &name);
    /// How long clickButton, clickNamed and waitFor wait for their control, in wall-clock
    /// time: generous, for a loaded machine.
    static constexpr int readerLimitMs = 60000;

    /// From the learning hall: opens the typing course and starts its lesson, up to the
    /// tutorial. The hall's typing card has a start button of the same name as the course's,
    /// so the course's own is pressed only once its overview shows: a click read off the
    /// hall would land on the course page the first click opened.
    void startTypingCourse(ScreenReader &reader);

    /// From the learning hall of a signed-in child: the first typing lesson's tutorial and
    /// warm-up, then a whole timed round typed key by key until the page shows the passed
    /// result. The round's 180 s pass on the program's awake clock: after the first keys at
    /// the child's pace, each key comes after the clock (the file `clockOffsetFile` that
    /// KIVORA_TEST_CLOCK_OFFSET_FILE names) was moved on by less than the 30 s pause limit.
    void typeTheFirstRound(ScreenReader &reader, const QString &clockOffsetFile);

    /// Taps the key of each of `keys` (one character each), a short pause apart.
    void typeKeys(const QStringList &keys);
    /// The upcoming keys the typing page shows, the key to type now first, as a screen reader
    /// reads them ("F", ";", "空格"); none while no typing page shows.
    static QString upcomingKeys(const QList<ScreenReader::Control> &controls);

    /// Runs `steps` in order until one fails; then logs what the screen showed, for the
    /// failure's message. Whether every step passed.
    static bool runSteps(ScreenReader &reader, std::initializer_list<std::function<void()>> steps);

    static bool shows(const QList<ScreenReader::Control> &controls, const QString &name);
    /// The first control whose name begins with `start`.
    static std::optional<QString> nameStartingWith(const QList<ScreenReader::Control> &controls,
                                                   const QString &start);
    /// The journal of the test's data folder.
    static QByteArray journal();
    /// How many journal lines name `action` and hold `detail`.
    static qsizetype journalCount(const QByteArray &journal, const QString &action,
                                  const QString &detail = QString());

private:
    static std::optional<QRect> fieldPlace(ScreenReader &reader, const QString &name, int index);

    XWindowProbe m_display;
    XKeyInjector m_input;
};

} // namespace kivora::test
