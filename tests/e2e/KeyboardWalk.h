#pragma once

#include "tests/support/ScreenReader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kivora::test {

class XKeyInjector;

/// What a family does with the keyboard alone, heard through the screen reader: the control
/// that has the keyboard, Tab until a control has it, and a list walked row by row with the
/// arrows, each row opened with Return. Nothing here clicks.
class KeyboardWalk {
public:
    KeyboardWalk(ScreenReader &reader, XKeyInjector &input, QString application);

    /// The control that has the keyboard, as a screen reader hears it; none while none has.
    std::optional<ScreenReader::Control> focused();
    /// The name of the control that has the keyboard, once the reader says it is not `before`;
    /// `before` itself when nothing changed within a few seconds.
    QString focusAfter(const QString &before);
    /// Taps Tab until the control named `name` has the keyboard, at most `limit` times.
    /// Whether it got there; `passed` gets the names on the way.
    bool tabTo(const QString &name, int limit, QStringList *passed = nullptr);
    /// Taps `key` (with Ctrl when `control`) and waits up to a few seconds for `done`.
    bool press(uint8_t key, const std::function<bool()> &done, bool control = false);

    /// From the row that has the keyboard, the rows of its list in order: the row is opened
    /// with Return, `opened` must then hold of its name, and Down moves on until the
    /// keyboard stays on the last row. A row whose page takes the keyboard is returned to
    /// with `backToList` (which may be empty: the walk then stops there). The rows walked;
    /// `faults` gets a line for each row that did not open.
    QStringList walkRows(const std::function<bool(const QString &)> &opened, const std::function<void()> &backToList,
                         QStringList &faults);

private:
    ScreenReader &m_reader;
    XKeyInjector &m_input;
    QString m_application;
};

} // namespace kivora::test
