#include "tests/e2e/MigrationDesktop.h"

#include "tests/e2e/KivoraProcess.h"
#include "KivoraPlatform/SystemInfo/ProcessState.h"
#include "tests/support/DesktopSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace kivora::test {

namespace {

/// The environment variable `name` of the process `pid`; none when it cannot be read.
std::optional<QByteArray> environmentOf(qint64 pid, const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray prefix = name + '=';
    for (const QByteArray &entry : file.readAll().split('\0')) {
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    }
    return std::nullopt;
}

/// Where each thread of the process `pid` waits in the kernel, as " waiting in: name …":
/// what a program that shows nothing is stuck on.
QString waitChannels(qint64 pid)
{
    QStringList channels;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile channel(tasks + QLatin1Char('/') + task + QStringLiteral("/wchan"));
        if (channel.open(QIODevice::ReadOnly))
            channels.append(QString::fromUtf8(channel.readAll()));
    }
    return QStringLiteral(" waiting in: ") + channels.join(QLatin1Char(' '));
}

/// The call stacks of the threads of `pid`, read by gdb where it is installed: where a
/// program that shows nothing is stuck.
QByteArray callStacksOf(qint64 pid)
{
    QProcess debugger;
    debugger.setProcessChannelMode(QProcess::MergedChannels);
    debugger.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                                           QStringLiteral("-ex"), QStringLiteral("thread apply all bt 16")});
    if (!debugger.waitForFinished(60000)) {
        debugger.kill();
        debugger.waitForFinished();
    }
    return "call stacks of " + QByteArray::number(pid) + ":\n" + debugger.readAll();
}

} // namespace

MigrationDesktop::MigrationDesktop(const DesktopSession &desktop, QPoint corner, XWindowProbe &display,
                                   XKeyInjector &input)
    : m_desktop(desktop)
    , m_corner(corner)
    , m_display(display)
    , m_input(input)
    , m_reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
{
}

MigrationDesktop::~MigrationDesktop()
{
    m_started.clear();
    for (const qint64 pid : programs())
        ::kill(pid_t(pid), SIGKILL);
    QDeadlineTimer deadline(10000);
    while (!programs().isEmpty() && !deadline.hasExpired())
        QTest::qWait(50);
}

qint64 MigrationDesktop::start()
{
    // The road stops at its first failure: no later step waits its full time for nothing.
    if (QTest::currentTestFailed())
        return 0;
    const QString temporary = m_desktop.home() + QStringLiteral("/tmp");
    QDir().mkpath(temporary);
    auto kivora = std::make_unique<KivoraProcess>(QStringList{});
    kivora->setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
    kivora->setEnvironment(QStringLiteral("TMPDIR"), temporary);
    // Both computers run on this machine: the link names loopback, not an interface address.
    kivora->setEnvironment(QStringLiteral("KIVORA_TEST_MIGRATION_LINK_HOST"), loopbackHost);
    kivora->process().setStandardOutputFile(QProcess::nullDevice());
    kivora->process().setStandardErrorFile(m_desktop.home() + QStringLiteral("/kivora-errors.log"), QIODevice::Append);
    const bool started = kivora->startOnDesktop(m_desktop);
    const qint64 pid = kivora->process().processId();
    m_started.push_back(std::move(kivora));
    [&] { QVERIFY2(started, "the program did not start"); }();
    const std::optional<qint64> previous = m_program ? std::optional<qint64>(m_program) : std::nullopt;
    if (started)
        waitForProgram(previous);
    return pid;
}

bool MigrationDesktop::runHelper(const DesktopSession &desktop, const QStringList &arguments, QByteArray &errors)
{
    QProcess helper;
    helper.setProcessEnvironment(desktop.environment());
    helper.start(QStringLiteral(KIVORA_MIGRATION_COMPUTER), arguments);
    const bool finished = helper.waitForFinished(120000);
    errors = helper.readAllStandardError();
    return finished && helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
}

void MigrationDesktop::beginMove(bool asOldComputer, const QString &parentPIN)
{
    const qint64 first = start();
    if (QTest::currentTestFailed())
        return;
    click(QStringLiteral("Kivora"), QStringLiteral("menu bar"));
    click(QStringLiteral("设置…"));
    // Tall enough to show the way in without scrolling, over this computer's half.
    std::optional<uint32_t> settings;
    QTRY_VERIFY2_WITH_TIMEOUT((settings = m_display.findWindow(QStringLiteral("设置"))).has_value(), "no settings window",
                              waitMs);
    m_display.setGeometry(*settings, QRect(m_corner, QSize(940, 1150)));
    // Without a parent PIN, unlocking opens the first-run page at once.
    click(QStringLiteral("解锁家长设置"));
    if (asOldComputer) {
        waitFor(QStringLiteral("请输入管理员 PIN"));
        QTest::qWait(300);
        m_input.typeDigits(parentPIN);
        m_input.tap(XKeyInjector::Return);
        waitFor(QStringLiteral("家长管理菜单"));
        click(QStringLiteral("数据同步"));
    }
    click(asOldComputer ? QStringLiteral("迁移到新电脑") : QStringLiteral("从旧电脑迁入"), ScreenReader::button);
    if (QTest::currentTestFailed())
        return;
    if (!QTest::qWaitFor([&] { return !programs().contains(first); }, waitMs))
        QFAIL((QStringLiteral("the program %1 did not restart itself").arg(first).toUtf8() + screenText() + programOutput()).constData());
    waitForProgram(first);
    waitFor(lockedTitle);
}

QList<qint64> MigrationDesktop::programs() const
{
    const QString binary = QFileInfo(QStringLiteral(KIVORA_BINARY)).canonicalFilePath();
    const QByteArray home = QFile::encodeName(m_desktop.home());
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // A program that ended but was not reaped yet has no executable any more.
        const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (executable != binary)
            continue;
        if (environmentOf(pid, "HOME") == home)
            found.append(pid);
    }
    return found;
}

void MigrationDesktop::waitForProgram(std::optional<qint64> previous)
{
    if (QTest::currentTestFailed())
        return;
    const auto single = [&] {
        const QList<qint64> running = programs();
        if (running.size() != 1 || running.first() == previous)
            return false;
        m_program = running.first();
        return true;
    };
    // Read once per try: a second read after a good one could see the program already
    // restarting and fail a wait that had succeeded.
    if (!QTest::qWaitFor(single, waitMs))
        QFAIL("no program of its own runs on the computer");
    std::optional<uint32_t> window;
    if (!QTest::qWaitFor([&] { return (window = m_display.findWindowOfProcess(m_program)).has_value(); }, waitMs)) {
        std::fprintf(stderr, "%s\n", callStacksOf(m_program).constData());
        QFAIL((QByteArrayLiteral("the program shows no window") + programOutput()).constData());
    }
    m_window = *window;
    m_display.setGeometry(m_window, QRect(m_corner, QSize(940, 1150)));
    focus();
}

void MigrationDesktop::focus()
{
    m_input.focus(m_window);
    QTest::qWait(300);
}

void MigrationDesktop::kill()
{
    // Only a program of this computer: the number of one that ended may name another process.
    if (programs().contains(m_program))
        ::kill(pid_t(m_program), SIGKILL);
    // The next start must not find this one's one-program lock still held. A thread killed
    // in the middle of a disk flush ends only once the flush has, which a loaded disk delays.
    if (!QTest::qWaitFor([&] { return ProcessState::hasEnded(m_program); }, 2 * waitMs))
        QFAIL(qPrintable(QStringLiteral("the killed program %1 has not ended:").arg(m_program) + waitChannels(m_program)));
}

QString MigrationDesktop::dataFolder() const
{
    return m_desktop.dataHome() + QStringLiteral("/Kivora");
}

QString MigrationDesktop::configFolder() const
{
    return m_desktop.variables().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Kivora");
}

QString MigrationDesktop::workFolder() const
{
    return m_desktop.dataHome() + QStringLiteral("/Kivora-Migration");
}

bool MigrationDesktop::shows(const QString &name)
{
    const QList<ScreenReader::Control> controls = m_reader.controls(application);
    return std::any_of(controls.cbegin(), controls.cend(),
                       [&](const ScreenReader::Control &control) { return control.name == name; });
}

void MigrationDesktop::waitFor(const QString &name, int timeoutMs)
{
    if (QTest::currentTestFailed())
        return;
    if (!QTest::qWaitFor([&] { return shows(name); }, timeoutMs))
        QFAIL((QStringLiteral("nothing named %1 shows").arg(name).toUtf8() + screenText()).constData());
}

void MigrationDesktop::waitUntilGone(const QString &name, int timeoutMs)
{
    if (QTest::currentTestFailed())
        return;
    if (!QTest::qWaitFor([&] { return !shows(name); }, timeoutMs))
        QFAIL((QStringLiteral("%1 still shows").arg(name).toUtf8() + screenText()).constData());
}

QByteArray MigrationDesktop::programOutput() const
{
    QFile log(m_desktop.home() + QStringLiteral("/kivora-errors.log"));
    QStringList running;
    for (const qint64 pid : programs()) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        commandLine.open(QIODevice::ReadOnly);
        status.open(QIODevice::ReadOnly);
        running.append(QString::number(pid) + QLatin1Char(' ') + QString::fromUtf8(commandLine.readAll().replace('\0', ' '))
                       + QString::fromUtf8(status.readAll().left(120)) + waitChannels(pid));
    }
    std::fprintf(stderr, "programs running: %s; their output:\n%s\n", running.join(QLatin1Char(' ')).toUtf8().constData(),
                 log.open(QIODevice::ReadOnly) ? log.readAll().constData() : "(none)");
    return QByteArrayLiteral(" (the programs' output is printed above)");
}

QByteArray MigrationDesktop::screenText()
{
    QStringList lines;
    for (const ScreenReader::Control &control : m_reader.controls(application))
        lines.append(control.role + QStringLiteral(": ") + control.name
                     + (control.text.isEmpty() ? QString() : QStringLiteral(" = ") + control.text)
                     + QStringLiteral(" at %1,%2 %3x%4")
                           .arg(control.place.x())
                           .arg(control.place.y())
                           .arg(control.place.width())
                           .arg(control.place.height()));
    // Printed whole: a failure's message is cut short.
    std::fprintf(stderr, "on the screen:\n  %s\n", lines.join(QStringLiteral("\n  ")).toUtf8().constData());
    return QByteArrayLiteral(" (what the screen reader read is printed above)");
}

std::optional<ScreenReader::Control> MigrationDesktop::controlStartingWith(const QString &start)
{
    for (const ScreenReader::Control &control : m_reader.controls(application)) {
        if (control.name.startsWith(start))
            return control;
    }
    return std::nullopt;
}

void MigrationDesktop::click(const QString &name, const QString &role)
{
    if (QTest::currentTestFailed())
        return;
    std::optional<QRect> place;
    const auto locate = [&] {
        for (const ScreenReader::Control &control : m_reader.controls(application)) {
            // A button the window disables while an operation runs is clicked once it is usable.
            const bool usable = !ScreenReader::isButton(control.role) || control.has(ScreenReader::Enabled);
            if (control.name == name && !control.place.isEmpty() && usable && (role.isEmpty() || control.role == role)) {
                // Clicked where two reads in a row found it: a control that just appeared may
                // still move while the page around it settles, and a click at its first place
                // would miss it.
                const bool settled = place == control.place;
                place = control.place;
                return settled;
            }
        }
        place.reset();
        return false;
    };
    QDeadlineTimer deadline(waitMs);
    while (!locate()) {
        if (deadline.hasExpired())
            QFAIL((QStringLiteral("nothing named %1 to click").arg(name).toUtf8() + screenText()).constData());
        QTest::qWait(150);
    }
    m_input.click(place->center(), 1);
    QTest::qWait(300);
}

void MigrationDesktop::enterPIN(const QString &pin)
{
    if (QTest::currentTestFailed())
        return;
    focus();
    click(pinField);
    if (QTest::currentTestFailed())
        return;
    m_input.typeDigits(pin);
    m_input.tap(XKeyInjector::Return);
}

void MigrationDesktop::unlock(const QString &pin)
{
    enterPIN(pin);
    if (!QTest::currentTestFailed())
        waitUntilGone(lockedTitle);
}

} // namespace kivora::test
