/*
 * Drives a program by injected keys and judges each key by what the screen reader says afterwards,
 * because the effect reaches the reader with a delay. The other methods build on focused():
 * focusAfter() asks it every 150 ms until the name changes, and press() polls a condition of the
 * caller's in the same way. tabTo() and walkRows() chain these, so a key goes out only once the
 * previous one's effect was heard or its wait ran out.
 */
#include "tests/e2e/KeyboardWalk.h"

#include "tests/support/XKeyInjector.h"

#include <QDeadlineTimer>
#include <QTest>

namespace kivora::test {

namespace {

// How long a key's effect may take to reach the reader on a loaded machine.
constexpr int keyEffectMs = 8000;

} // namespace

KeyboardWalk::KeyboardWalk(ScreenReader &reader, XKeyInjector &input, QString application)
    : m_reader(reader)
    , m_input(input)
    , m_application(std::move(application))
{
}

std::optional<ScreenReader::Control> KeyboardWalk::focused()
{
    std::optional<ScreenReader::Control> found;
    // The innermost one: a focus scope around the control is said to be focused as well.
    for (const ScreenReader::Control &control : m_reader.controls(m_application)) {
        if (control.has(ScreenReader::Focused))
            found = control;
    }
    return found;
}

QString KeyboardWalk::focusAfter(const QString &before)
{
    // Controls are told apart by name alone: a move to another control of the same name, or to
    // none, uses up the whole wait and returns `before`.
    const QDeadlineTimer deadline(keyEffectMs);
    while (!deadline.hasExpired()) {
        const std::optional<ScreenReader::Control> now = focused();
        if (now && now->name != before)
            return now->name;
        QTest::qWait(150);
    }
    return before;
}

bool KeyboardWalk::tabTo(const QString &name, int limit, QStringList *passed)
{
    std::optional<ScreenReader::Control> now = focused();
    for (int tab = 0; tab <= limit; ++tab) {
        if (now && now->name == name)
            return true;
        const QString before = now ? now->name : QString();
        m_input.tap(XKeyInjector::Tab);
        const QString after = focusAfter(before);
        if (passed)
            passed->append(after);
        now = focused();
    }
    return false;
}

bool KeyboardWalk::press(uint8_t key, const std::function<bool()> &done, bool control)
{
    if (control)
        m_input.chord(XKeyInjector::ControlL, key);
    else
        m_input.tap(key);
    const QDeadlineTimer deadline(keyEffectMs);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        QTest::qWait(150);
    }
    // One last ask, since the effect may have arrived during the final pause.
    return done();
}

QStringList KeyboardWalk::walkRows(const std::function<bool(const QString &)> &opened,
                                   const std::function<void()> &backToList, QStringList &faults)
{
    QStringList rows;
    std::optional<ScreenReader::Control> row = focused();
    // A name met before ends the walk, so a list that wraps from its last row to its first is
    // walked once; 40 rows bound it otherwise.
    while (row && !rows.contains(row->name) && rows.size() < 40) {
        const QString name = row->name;
        rows.append(name);
        if (!press(XKeyInjector::Return, [&] { return opened(name); }))
            faults.append(QStringLiteral("Return on the row '%1' does not open it").arg(name));
        const std::optional<ScreenReader::Control> after = focused();
        if (!after || after->name != name) {
            if (!backToList) {
                faults.append(QStringLiteral("the page of '%1' took the keyboard off its row").arg(name));
                break;
            }
            backToList();
            // With an empty name to leave, the first focused control that has a name ends the
            // wait, and it must be this row.
            if (focusAfter(QString()) != name) {
                faults.append(QStringLiteral("the keyboard does not come back to the row '%1'").arg(name));
                break;
            }
        }
        m_input.tap(XKeyInjector::Down);
        const QString next = focusAfter(name);
        if (next == name)
            break;
        row = focused();
    }
    return rows;
}

} // namespace kivora::test
