#pragma once

#include "tests/support/ScreenReader.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kivora::test {

/// What a screen reader user meets on one screen, judged control by control: every
/// interactive control needs a name; a choice is read as one (a radio button, or a button
/// that is selectable, never a plain button that is only selected), and every group of
/// radio buttons has its chosen one; a picker has a name of its own rather than the value
/// it shows. Toggles are read as check boxes. A control read in a checkable role (radio
/// button, check box, toggle button, switch, checkable menu item) also says that it is
/// checkable, beside whether it is checked, as AT-SPI has it. No line is read as the ligature of a
/// symbol of the icon font ("home", "chevron_left"): symbols are pictures, and a control
/// whose only content is one carries a name of its own.
class AccessibilityAudit {
public:
    /// The AT-SPI roles a listener hears as checkable, with their checked state.
    static bool isCheckableRole(const QString &role);
    /// The ligatures of the program's symbol table, read from its source.
    static QStringList iconWords();

    /// The figures of one screen.
    struct Screen {
        QString title;
        int controls = 0;
        int unnamed = 0;
        /// One line per fault: "<role> '<name>' at x,y: <what is missing>".
        QStringList faults;
    };

    /// Judges the showing controls of the screen called `title`.
    void judge(const QString &title, const QList<ScreenReader::Control> &controls);
    /// Judges what reports the keyboard's focus on the screen called `title`, as a reader
    /// hears it when the focus moves: the control that has it (the innermost one that
    /// reports it) must be named, and nothing unnamed around it (a scroll view's or a card's
    /// panel) may report it too, or a reader says an empty "panel" beside the control. A
    /// screen where nothing has the focus is a fault as well.
    void judgeFocus(const QString &title, const QList<ScreenReader::Control> &controls);
    /// Controls a person turns on and off, or picks one of: wherever one named in `names`
    /// shows on a judged screen, it must be read with a checkable role and state.
    void expectCheckable(const QStringList &names) { m_checkable += names; }
    /// Words screens show as their content (a vocabulary round's English words): a label that
    /// reads one of them is that word, even where a symbol's ligature is spelt the same.
    void expectContentWords(const QStringList &words) { m_contentWords += words; }

    const QList<Screen> &screens() const { return m_screens; }
    /// The figures per screen and in all, as lines for the test's log.
    QStringList table() const;
    /// Every fault of every screen, each line led by its screen's title.
    QStringList faults() const;

    static bool isInteractive(const ScreenReader::Control &control);

private:
    QList<Screen> m_screens;
    QStringList m_checkable;
    QStringList m_contentWords;
};

} // namespace kivora::test
