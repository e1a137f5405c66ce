/*
 * Drives the running program from outside, as a person at the desktop would: it reads controls and
 * their places through the screen reader, turns those places into X mouse clicks and key presses,
 * and judges the effect by reading the screen again or the journal file. A test enters the desktop
 * first, then prepares the data folder if it needs one, then launches, since the set-up runs in
 * this process and has to reach the same folder and keychain as the program. Waiting is done by
 * polling against deadlines. Steps that fail inside a void helper leave that helper alone, so the
 * caller has to look at the test's state before going on.
 */
#include "tests/e2e/FamilyDesktopDriver.h"

#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"

#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Typing/Lesson.h"
#include "KivoraCore/Typing/PracticeRound.h"
#include "KivoraCore/Typing/TypingKeys.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <algorithm>

namespace kivora::test {

bool FamilyDesktopDriver::enter(DesktopSession &desktop)
{
    // QtTest's checking macros leave with a plain return, which a function with a result cannot
    // use, so the reason is logged here and the caller checks the result.
    if (!desktop.isReady()) {
        qWarning().noquote() << desktop.failure();
        return false;
    }
    desktop.enter();
    // The keychain of this process picks its store again, now on the test's desktop.
    Keychain::setSharedBackendForTesting(nullptr);
    return true;
}

void FamilyDesktopDriver::setUpComputer(const QString &parentPIN, const QString &childName,
                                        const std::optional<QString> &childPIN)
{
    // The PIN record and the profile go through the program's own storage classes, so this has to
    // run after enter() and before the program starts and reads them.
    LocalPIN record = LocalPIN::load();
    record.setVerifier(PINVerifier::make(parentPIN), std::nullopt);
    record.save();
    ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
    const ChildProfile child = profiles.create(childName);
    // Without a child PIN the profile stays open to a plain pick. With one, the coroutine is
    // waited for here, because it works on the local `profiles` and the PIN has to be set before
    // the caller starts the program.
    if (childPIN)
        QCoro::waitFor(profiles.resetChildPIN(child, *childPIN));
}

std::optional<uint32_t> FamilyDesktopDriver::launch(KivoraProcess &kivora, const DesktopSession &desktop,
                                                    ScreenReader &reader)
{
    if (!reader.isConnected()) {
        qWarning() << "no accessibility bus";
        return std::nullopt;
    }
    if (!kivora.startOnDesktop(desktop)) {
        qWarning() << "the program did not start";
        return std::nullopt;
    }
    std::optional<uint32_t> window;
    QDeadlineTimer deadline(20000);
    // The window is looked for before the deadline is checked, so one last look still happens
    // after the 20 s have run out.
    while (!(window = m_display.findWindow(QStringLiteral("Kivora"))) && !deadline.hasExpired())
        QTest::qWait(100);
    // The program's error output goes into the log, since a start that shows no window leaves
    // nothing else to read. Focus matters on success: key presses go to the focused window.
    if (!window)
        qWarning().noquote() << "no window:" << kivora.errorOutput();
    else
        m_input.focus(*window);
    return window;
}

void FamilyDesktopDriver::quitWithParentPIN(ScreenReader &reader, KivoraProcess &kivora, uint32_t window,
                                            const QString &parentPIN)
{
    m_input.focus(window);
    m_input.chord(XKeyInjector::ControlL, XKeyInjector::Q);
    // Digits typed before the card shows go nowhere: on a busy machine it takes a while.
    waitFor(reader, QStringLiteral("请输入管理员 PIN"));
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(300);
    m_input.typeDigits(parentPIN);
    m_input.tap(XKeyInjector::Return);
    QVERIFY2(kivora.waitForExit(15000), "the program did not quit on Ctrl+Q and the parent PIN");
}

void FamilyDesktopDriver::lockOutChildPIN(ScreenReader &reader, const QString &childName, const QString &rightPIN)
{
    waitFor(reader, QStringLiteral("需要孩子 PIN"));
    clickButton(reader, childName);
    waitFor(reader, QStringLiteral("登录%1的档案").arg(childName));
    // Each wrong PIN has to appear in the journal before the next is typed, so that digits of two
    // attempts do not run together. The journal thus grows 1, 2, 3 before the right PIN is tried.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_input.typeDigits(QStringLiteral("0000"));
        m_input.tap(XKeyInjector::Return);
        QTRY_COMPARE_WITH_TIMEOUT(journalCount(journal(), QStringLiteral("孩子登录失败")), attempt, 15000);
    }
    m_input.typeDigits(rightPIN);
    m_input.tap(XKeyInjector::Return);
    std::optional<QString> lockout;
    // The message carries a changing time in its middle, so its fixed beginning finds it and its
    // fixed end is checked on its own.
    QTRY_VERIFY_WITH_TIMEOUT(
        (lockout = nameStartingWith(reader.controls(application), QStringLiteral("尝试次数过多，请在 "))).has_value(),
        15000);
    QVERIFY2(lockout->endsWith(QStringLiteral(" 后重试。")), qPrintable(*lockout));
    // Three wrong PINs and the refused right one make four. The journal is read once here, without
    // a retry, so this counts on the fourth refusal being written by the time the message shows.
    QCOMPARE(journalCount(journal(), QStringLiteral("孩子登录失败")), 4);
    QCOMPARE(journalCount(journal(), QStringLiteral("孩子登录"), QStringLiteral("孩子 PIN")), 0);
}

void FamilyDesktopDriver::signInFamilyChild(ScreenReader &reader, const QString &childName, int limitMs)
{
    const QString hall = QStringLiteral("学习大厅");
    // Either sign ends the wait: the child's button in the chooser, or the hall when the child is
    // signed in already. The hall is then looked for again, so the name is clicked just when the
    // hall is not there.
    QTRY_VERIFY_WITH_TIMEOUT(reader.findButton(application, childName).has_value()
                                 || reader.findButton(application, hall).has_value(),
                             limitMs);
    if (!reader.findButton(application, hall))
        clickButton(reader, childName);
    waitFor(reader, hall);
}

void FamilyDesktopDriver::typeInto(ScreenReader &reader, const QString &name, const QString &text, int index)
{
    std::optional<QRect> place;
    QDeadlineTimer deadline(30000);
    while (!(place = fieldPlace(reader, name, index)) && !deadline.hasExpired())
        QTest::qWait(100);
    QVERIFY2(place, qPrintable(QStringLiteral("no field %1").arg(name)));
    m_input.click(place->center(), 1);
    // Gives the field time to take the click before the first character arrives.
    QTest::qWait(200);
    QVERIFY(m_input.typeText(text));
}

std::optional<QRect> FamilyDesktopDriver::fieldPlace(ScreenReader &reader, const QString &name, int index)
{
    for (const ScreenReader::Control &control : reader.controls(application)) {
        // The index counts down on fields that match both role and name, because && stops before
        // it for the others. With index 1 the first match compares 1 and leaves 0, and the second
        // match is returned. It is a copy, so each polling call counts afresh.
        if (control.role == QStringLiteral("text") && control.name == name && index-- == 0)
            return control.place;
    }
    return std::nullopt;
}

namespace {

/// Reads `found` until it gives something or `limitMs` of wall-clock time have passed. Not
/// QTRY: QTRY counts its reads, and one read of the program's tree through the screen reader
/// takes seconds on a loaded machine, so its limit would stretch to many minutes.
template <typename Found>
auto readUntil(int limitMs, Found found) -> decltype(found())
{
    // `found` is read at least once, whatever the limit, and the deadline is checked between
    // reads, so one slow read can run past it and its result still counts. The result has to test
    // as false while there is nothing, as an empty optional or a false bool does.
    QDeadlineTimer deadline(limitMs);
    auto result = found();
    while (!result && !deadline.hasExpired()) {
        QTest::qWait(100);
        result = found();
    }
    return result;
}

} // namespace

void FamilyDesktopDriver::clickButton(ScreenReader &reader, const QString &name)
{
    // The same place on two reads in a row: a page still being laid out moves its buttons.
    std::optional<QRect> last;
    // `last` outlives the single read, which is what makes two reads comparable. Places at x = 10,
    // 40, 40 settle on the third read; a read that misses the button clears `last`, so two equal
    // reads are needed again.
    const auto settled = [&]() -> std::optional<QRect> {
        const std::optional<QRect> place = reader.findButton(application, name);
        const bool still = place && place == last;
        last = place;
        return still ? place : std::nullopt;
    };
    const std::optional<QRect> place = readUntil(readerLimitMs, settled);
    QVERIFY2(place, qPrintable(QStringLiteral("no button %1").arg(name)));
    m_input.click(place->center(), 1);
}

void FamilyDesktopDriver::clickNamed(ScreenReader &reader, const QString &name, const QString &role)
{
    // The first match is taken as it stands, without the two equal reads that clickButton asks
    // for, so this suits controls that do not move while the page is laid out.
    const auto locate = [&]() -> std::optional<QRect> {
        for (const ScreenReader::Control &control : reader.controls(application)) {
            if (control.name == name && (role.isEmpty() || control.role == role))
                return control.place;
        }
        return std::nullopt;
    };
    const std::optional<QRect> place = readUntil(readerLimitMs, locate);
    QVERIFY2(place, qPrintable(QStringLiteral("no control %1 %2").arg(role, name)));
    m_input.click(place->center(), 1);
    QTest::qWait(300);
}

void FamilyDesktopDriver::choose(ScreenReader &reader, const QString &list, const QString &entry)
{
    static const QString comboBox = QStringLiteral("combo box");
    std::optional<QRect> place;
    QTRY_VERIFY2_WITH_TIMEOUT((place = reader.find(application, comboBox, list)).has_value(),
                              qPrintable(QStringLiteral("no list %1").arg(list)), 30000);
    m_input.click(place->center(), 1);
    const auto entryPlace = [&]() -> std::optional<QRect> {
        for (const ScreenReader::Control &control : reader.controls(application)) {
            // Combo boxes are passed over, so that a box bearing the entry's own name is not
            // clicked in place of the entry in the opened list.
            if (control.name == entry && control.role != comboBox)
                return control.place;
        }
        return std::nullopt;
    };
    // `place` still holds the box's position here; each try overwrites it, with nothing while the
    // entry is missing, so the click below cannot land on the box's old place.
    QTRY_VERIFY2_WITH_TIMEOUT((place = entryPlace()).has_value(), qPrintable(QStringLiteral("no entry %1").arg(entry)),
                              30000);
    m_input.click(place->center(), 1);
}

void FamilyDesktopDriver::waitFor(ScreenReader &reader, const QString &name)
{
    QVERIFY2(readUntil(readerLimitMs, [&] { return shows(reader.controls(application), name); }), qPrintable(name));
}

void FamilyDesktopDriver::startTypingCourse(ScreenReader &reader)
{
    clickButton(reader, QStringLiteral("键盘指法"));
    waitFor(reader, QStringLiteral("课程阶梯"));
    clickButton(reader, QStringLiteral("开始练打字"));
    waitFor(reader, QStringLiteral("让手指就位"));
}

void FamilyDesktopDriver::typeTheFirstRound(ScreenReader &reader, const QString &clockOffsetFile)
{
    startTypingCourse(reader);
    if (QTest::currentTestFailed())
        return;
    typeKeys(Trainer::tutorialKeys() + TypingKeys::split(Lesson::all().constFirst().introduction));
    // Only a window that took every key of the tutorial and the warm-up gets here.
    clickButton(reader, QStringLiteral("开始 3 分钟练习"));
    if (QTest::currentTestFailed())
        return;

    // 80 correct keys are 27 a minute over the round, above the first lesson's 20.
    constexpr int keysAtTheChildsPace = 80;
    // Nine steps of 20 s cover the 180 s round, so few keys are needed after the first 80, while
    // each single gap stays under the pause limit.
    constexpr int clockStep = 20;
    const auto finished = [](const QList<ScreenReader::Control> &controls) {
        return shows(controls, QStringLiteral("这一轮达标了！")) || shows(controls, QStringLiteral("练习完成"));
    };
    int typed = 0;
    int clockOffset = 0;
    // This limit runs on the real clock, not on the one moved through the file, and keeps a round
    // that never finishes from looping for good.
    QDeadlineTimer deadline(int(PracticeRound::roundSeconds * 1000));
    QList<ScreenReader::Control> controls = reader.controls(application);
    while (!finished(controls) && !deadline.hasExpired()) {
        const QString before = upcomingKeys(controls);
        if (typed >= keysAtTheChildsPace) {
            QFile file(clockOffsetFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The file holds the whole offset so far, not the step: 20, then 40, then 60. It is
            // written before the key is tapped, so the key falls after the jump.
            file.write(QByteArray::number(clockOffset += clockStep));
        }
        // X takes a release and press at the same instant for a held key's repeat.
        QTest::qWait(60);
        // With no upcoming keys on the screen nothing is tapped or counted, and the loop below
        // waits for some to appear.
        if (!before.isEmpty()) {
            m_input.tap(XKeyInjector::keycodeOf(before.at(0)).value());
            ++typed;
        }
        // The next key waits until the shown keys change, which tells that the program took this
        // one. If they stay the same for 10 s, the outer loop goes on and taps the first shown key
        // again.
        QDeadlineTimer moved(10000);
        do {
            QTest::qWait(50);
            controls = reader.controls(application);
        } while (upcomingKeys(controls) == before && !finished(controls) && !moved.hasExpired());
    }
    // The loop also ends on a round that was completed without passing, or on the deadline;
    // neither is enough here.
    QVERIFY2(shows(controls, QStringLiteral("这一轮达标了！")), "the round did not end with a passed result");
}

void FamilyDesktopDriver::typeKeys(const QStringList &keys)
{
    for (const QString &key : keys) {
        // X takes a release and press at the same instant for a held key's repeat.
        QTest::qWait(60);
        // Each entry has to be a non-empty string whose first character has a keycode: value()
        // throws when there is none.
        m_input.tap(XKeyInjector::keycodeOf(key.at(0)).value());
    }
}

QString FamilyDesktopDriver::upcomingKeys(const QList<ScreenReader::Control> &controls)
{
    QString keys;
    for (const ScreenReader::Control &control : controls) {
        if (control.role != QStringLiteral("label"))
            continue;
        // Labels "F", "空格" and ";" give "f ;", in the order the reader lists them. Longer labels
        // and single characters without a keycode are left out, so ordinary text on the page does
        // not mix in.
        if (control.name == QStringLiteral("空格"))
            keys += u' ';
        else if (control.name.size() == 1 && XKeyInjector::keycodeOf(control.name.at(0)))
            keys += control.name.at(0).toLower();
    }
    return keys;
}

bool FamilyDesktopDriver::runSteps(ScreenReader &reader, std::initializer_list<std::function<void()>> steps)
{
    for (const std::function<void()> &step : steps) {
        step();
        // The state belongs to the whole test function, so a failure from before this call also
        // stops the run, after the first step.
        if (QTest::currentTestFailed()) {
            QStringList names;
            for (const ScreenReader::Control &control : reader.controls(application))
                names.append(control.role + u':' + control.name);
            qInfo().noquote() << "the screen:" << names.join(QStringLiteral(" | "));
            return false;
        }
    }
    return true;
}

bool FamilyDesktopDriver::shows(const QList<ScreenReader::Control> &controls, const QString &name)
{
    return std::any_of(controls.cbegin(), controls.cend(),
                       [&](const ScreenReader::Control &control) { return control.name == name; });
}

std::optional<QString> FamilyDesktopDriver::nameStartingWith(const QList<ScreenReader::Control> &controls,
                                                             const QString &start)
{
    for (const ScreenReader::Control &control : controls) {
        if (control.name.startsWith(start))
            return control.name;
    }
    return std::nullopt;
}

QByteArray FamilyDesktopDriver::journal()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    // A journal that cannot be opened reads as empty, so a caller that polls counts 0 and tries
    // again.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qsizetype FamilyDesktopDriver::journalCount(const QByteArray &journal, const QString &action, const QString &detail)
{
    qsizetype count = 0;
    for (const QByteArray &line : journal.split('\n')) {
        const QString text = QString::fromUtf8(line);
        // The closing quote makes the action match in full: "孩子登录" does not count a line whose
        // action is "孩子登录失败". An empty `detail` is contained in every text, so leaving it out
        // counts all lines of the action.
        count += text.contains(QStringLiteral("\"action\":\"") + action + u'"') && text.contains(detail);
    }
    return count;
}

} // namespace kivora::test
