#pragma once

#include "tests/support/ScreenReader.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QList>
#include <memory>
#include <vector>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kivora::test {

class DesktopSession;
class KivoraProcess;

/// A computer of a move on the test's X display: the desktop it runs on, read through its
/// own screen reader, with its program's window in its own half of the screen. The program
/// restarts itself (detached) when a move begins and ends, so the computer finds its
/// program by what runs in its home rather than by the process the test started.
/// Failures are reported with QtTest's macros; callers check QTest::currentTestFailed().
class MigrationDesktop {
public:
    static inline const QString application = QStringLiteral("kivora");
    static inline const QString pinField = QStringLiteral("本机家长 PIN（首次使用可留空）");
    static inline const QString lockedTitle = QStringLiteral("家长验证");
    /// The address the old computer's link names: the move stays on loopback.
    static inline const QString loopbackHost = QStringLiteral("127.0.0.1");
    /// How long a control may take to show on a loaded machine.
    static constexpr int waitMs = 60000;

    MigrationDesktop(const DesktopSession &desktop, QPoint corner, XWindowProbe &display, XKeyInjector &input);
    /// Runs the helper program (migration_computer) on `desktop` with `arguments`; its
    /// error output in `errors`. Whether it ended well.
    static bool runHelper(const DesktopSession &desktop, const QStringList &arguments, QByteArray &errors);
    /// Ends every program still running on the desktop.
    ~MigrationDesktop();
    MigrationDesktop(const MigrationDesktop &) = delete;
    MigrationDesktop &operator=(const MigrationDesktop &) = delete;

    ScreenReader &reader() { return m_reader; }
    /// Starts the program as the desktop starts it and waits for its window (see
    /// `waitForProgram`); its id. Its output goes to a file in the desktop's home, and so
    /// does the output of the program it restarts detached, which outlives the process
    /// started here; so does its temporary folder.
    qint64 start();
    /// The parents choose to move to a new computer (`asOldComputer`, from the data sync
    /// section of the parent centre they open with `parentPIN`) or, on a computer never set
    /// up, to take the data of an old one (from the first-run settings); the program restarts
    /// in maintenance and shows its migration window, locked.
    void beginMove(bool asOldComputer, const QString &parentPIN = QString());
    /// The ids of the kivora programs running in this desktop's home.
    QList<qint64> programs() const;
    /// Waits until exactly one program runs here and shows its window, other than
    /// `previous`; puts the window in this computer's half and gives it the focus.
    void waitForProgram(std::optional<qint64> previous = std::nullopt);
    qint64 program() const { return m_program; }
    /// Gives this computer's window the keyboard focus (the other computer's window locks).
    void focus();
    /// Ends the program at once (SIGKILL) and waits until it is gone.
    void kill();
    /// The work folder of a move, beside the data folder.
    QString workFolder() const;
    QString dataFolder() const;
    /// The program's settings folder (its preferences file).
    QString configFolder() const;

    bool shows(const QString &name);
    void waitFor(const QString &name, int timeoutMs = waitMs);
    void waitUntilGone(const QString &name, int timeoutMs = waitMs);
    /// Clicks the middle of the first visible control named `name` (of `role`, when given).
    void click(const QString &name, const QString &role = QString());
    /// Types `pin` into the locked migration window's PIN field and presses Return.
    void enterPIN(const QString &pin);
    /// `enterPIN`, then waits for the unlocked face.
    void unlock(const QString &pin);
    /// What the screen reader reads now, for a failure's message.
    QByteArray screenText();
    /// What the programs of this desktop wrote, for a failure's message.
    QByteArray programOutput() const;
    /// The first visible control whose name starts with `start`.
    std::optional<ScreenReader::Control> controlStartingWith(const QString &start);

private:
    const DesktopSession &m_desktop;
    QPoint m_corner;
    XWindowProbe &m_display;
    XKeyInjector &m_input;
    ScreenReader m_reader;
    std::vector<std::unique_ptr<KivoraProcess>> m_started;
    qint64 m_program = 0;
    uint32_t m_window = 0;
};

} // namespace kivora::test
