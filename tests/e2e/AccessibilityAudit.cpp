/*
 * Turns lists of controls, as a screen reader sees them, into figures and fault lines per screen.
 * judge() looks at a whole screen and judgeFocus() only at what reports the focus; each call
 * appends one Screen, which table() and faults() later put into text. What expectCheckable() and
 * expectContentWords() add applies only to screens judged afterwards. The checks rely on the order
 * of the list: a control's `container` is the index of its holder, and holders come before what
 * they hold.
 */
#include "tests/e2e/AccessibilityAudit.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace kivora::test {

namespace {

using Control = ScreenReader::Control;

/// The AT-SPI roles a person acts on.
const QSet<QString> interactiveRoles = {
    QStringLiteral("push button"),  QStringLiteral("toggle button"), QStringLiteral("check box"),
    QStringLiteral("radio button"), QStringLiteral("switch"),        QStringLiteral("combo box"),
    QStringLiteral("text"),         QStringLiteral("password text"), QStringLiteral("entry"),
    QStringLiteral("spin button"),  QStringLiteral("slider"),        QStringLiteral("menu item"),
    QStringLiteral("check menu item"), QStringLiteral("radio menu item"), QStringLiteral("page tab"),
    QStringLiteral("link"),         QStringLiteral("list item"),
};

// Each of these is in interactiveRoles as well, so judge() can pass over controls that are not
// interactive before it looks at the checkable state.
const QSet<QString> checkableRoles = {
    QStringLiteral("radio button"), QStringLiteral("check box"), QStringLiteral("toggle button"),
    QStringLiteral("switch"), QStringLiteral("check menu item"), QStringLiteral("radio menu item"),
};

/// Whether `name` is, or begins with, a symbol's ligature ("confirmation_number 5 张心愿券").
bool readsAnIconWord(const QSet<QString> &words, const QString &name)
{
    // Only the first word is compared: "home 5" is caught by "home", while "go home" is not. An
    // empty name, or one that begins with a space, has an empty first word and never matches.
    const QString first = name.section(u' ', 0, 0);
    return !first.isEmpty() && words.contains(first);
}

QString describeControl(const Control &control)
{
    return QStringLiteral("%1 '%2' at %3,%4")
        .arg(control.role, control.name)
        .arg(control.place.x())
        .arg(control.place.y());
}

/// Radio buttons that share a holder are one choice: one of them is the chosen one.
QStringList choicesWithoutChosenOne(const QList<Control> &controls)
{
    // Keyed by the holder's index. QHash has no fixed order, so the faults of several groups on
    // one screen may come in any order; the names within one group keep the order of the list.
    QHash<int, QList<int>> groups;
    for (int index = 0; index < controls.size(); ++index) {
        if (controls.at(index).role == QStringLiteral("radio button"))
            groups[controls.at(index).container].append(index);
    }
    QStringList faults;
    for (const QList<int> &group : std::as_const(groups)) {
        int chosen = 0;
        QStringList names;
        for (int index : group) {
            chosen += controls.at(index).has(ScreenReader::Checked);
            names.append(controls.at(index).name);
        }
        // Both directions are faults: three buttons with none checked give "choice of A / B / C
        // has 0 chosen (want 1)", and two checked at once give 2.
        if (chosen != 1) {
            faults.append(QStringLiteral("choice of %1 has %2 chosen (want 1)")
                              .arg(names.join(QStringLiteral(" / ")))
                              .arg(chosen));
        }
    }
    return faults;
}

/// A picker is named by what it chooses: a name that is only the value it shows (in its
/// description or in a field it holds) tells a listener nothing once the value changes.
bool isNamedByItsValue(const QList<Control> &controls, int picker)
{
    const QString &name = controls.at(picker).name;
    // A missing name is reported by judge() itself, and would otherwise match an empty description
    // here.
    if (name.isEmpty())
        return false;
    if (controls.at(picker).description == name)
        return true;
    // Walks the controls behind the picker for as long as they lie inside it. With the picker at
    // 4, a field at 6 held by 5, which 4 holds, climbs 5, then 4, and is compared. A control at 7
    // held by 2 stops the climb at 2, which is not the picker, so its contents have ended. The
    // climb ends because a holder's index is below that of what it holds.
    for (int index = picker + 1; index < controls.size(); ++index) {
        int holder = controls.at(index).container;
        while (holder > picker)
            holder = controls.at(holder).container;
        if (holder != picker)
            break;
        if (controls.at(index).text == name)
            return true;
    }
    return false;
}

} // namespace

bool AccessibilityAudit::isCheckableRole(const QString &role)
{
    return checkableRoles.contains(role);
}

QStringList AccessibilityAudit::iconWords()
{
    QFile table(qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR") + QStringLiteral("/Kivora/DesignSystem/Symbols.qml"));
    // An empty list is the sign of failure; judge() turns it into a fault, so that the ligature
    // check cannot pass merely for want of words.
    if (!table.open(QIODevice::ReadOnly))
        return {};
    // Entries of the table read `"system.name": "ligature",`.
    static const QRegularExpression entry(QStringLiteral(R"re("[^"]+"\s*:\s*"([a-z0-9_]+)")re"));
    QStringList words;
    for (auto match = entry.globalMatch(QString::fromUtf8(table.readAll())); match.hasNext();)
        words.append(match.next().captured(1));
    // Several symbol names may share one ligature.
    words.removeDuplicates();
    return words;
}

bool AccessibilityAudit::isInteractive(const Control &control)
{
    return interactiveRoles.contains(control.role);
}

void AccessibilityAudit::judge(const QString &title, const QList<Control> &controls)
{
    // Read once, at the first call in the process, so KIVORA_TEST_SOURCE_DIR has to be set by
    // then.
    static const QStringList words = iconWords();
    static const QSet<QString> wordSet(words.cbegin(), words.cend());
    Screen screen;
    screen.title = title;
    if (wordSet.isEmpty())
        screen.faults.append(QStringLiteral("the symbol table could not be read"));
    for (int index = 0; index < controls.size(); ++index) {
        const Control &control = controls.at(index);
        // Done for plain labels too, before the interactive filter. The exemption wants the whole
        // name: with "home" as a content word, a label "home" passes but "home 5" is still a
        // fault.
        if (readsAnIconWord(wordSet, control.name) && !m_contentWords.contains(control.name))
            screen.faults.append(describeControl(control) + QStringLiteral(": a symbol read out as its ligature"));
        // A plain label may carry the same text as the control, so only interactive controls are
        // held to the expectation.
        if (m_checkable.contains(control.name) && isInteractive(control) && !isCheckableRole(control.role))
            screen.faults.append(describeControl(control) + QStringLiteral(": not read as checkable"));
        if (!isInteractive(control))
            continue;
        ++screen.controls;
        // The role alone is not enough: the Checkable state has to be reported beside it. Checked
        // is left to the group check, as an unchecked box is no fault.
        if (isCheckableRole(control.role) && !control.has(ScreenReader::Checkable))
            screen.faults.append(describeControl(control) + QStringLiteral(": its checkable state is not sent"));
        // A name of spaces alone counts as none. One control can collect several faults but raises
        // `unnamed` once.
        if (control.name.trimmed().isEmpty()) {
            ++screen.unnamed;
            screen.faults.append(describeControl(control) + QStringLiteral(": no name"));
        }
        // A chosen button that is read as a plain button: its choice is not heard.
        if (control.role == ScreenReader::button && control.has(ScreenReader::Selected)
            && !control.has(ScreenReader::Selectable))
            screen.faults.append(describeControl(control) + QStringLiteral(": a choice read as a plain button"));
        if (control.role == QStringLiteral("combo box") && isNamedByItsValue(controls, index))
            screen.faults.append(describeControl(control) + QStringLiteral(": named by the value it shows"));
    }
    // Judged once for the whole list, since a group's fault belongs to no single button.
    screen.faults.append(choicesWithoutChosenOne(controls));
    m_screens.append(screen);
}

void AccessibilityAudit::judgeFocus(const QString &title, const QList<Control> &controls)
{
    Screen screen;
    screen.title = title;
    int focused = -1;
    // The last match wins on purpose: holders come first, so with a panel at 2 and a button at 5
    // both reporting the focus, the button is the innermost.
    for (int index = 0; index < controls.size(); ++index) {
        if (controls.at(index).has(ScreenReader::Focused))
            focused = index;
    }
    if (focused < 0) {
        // Recorded as a screen with 0 controls and one fault, so it still appears in the table.
        screen.faults.append(QStringLiteral("nothing reports the keyboard's focus"));
        m_screens.append(screen);
        return;
    }
    const Control &control = controls.at(focused);
    ++screen.controls;
    if (control.name.trimmed().isEmpty()) {
        ++screen.unnamed;
        screen.faults.append(describeControl(control) + QStringLiteral(": has the focus and no name"));
    }
    // Looking before `focused` is enough, because no later control reports the focus. Named
    // holders may report it as well; only unnamed ones are faults.
    for (int index = 0; index < focused; ++index) {
        const Control &around = controls.at(index);
        if (around.has(ScreenReader::Focused) && around.name.trimmed().isEmpty())
            screen.faults.append(describeControl(around) + QStringLiteral(": unnamed, reports the focus beside ")
                                 + describeControl(control));
    }
    m_screens.append(screen);
}

QStringList AccessibilityAudit::table() const
{
    QStringList lines{QStringLiteral("screen | controls | unnamed | faults")};
    int controls = 0, unnamed = 0, faults = 0;
    for (const Screen &screen : m_screens) {
        lines.append(QStringLiteral("%1 | %2 | %3 | %4")
                         .arg(screen.title)
                         .arg(screen.controls)
                         .arg(screen.unnamed)
                         .arg(screen.faults.size()));
        controls += screen.controls;
        unnamed += screen.unnamed;
        faults += int(screen.faults.size());
    }
    // The closing line adds up the columns, as in "2 screens | 14 | 1 | 3". A title judged by both
    // judge() and judgeFocus() counts as two screens.
    lines.append(QStringLiteral("%1 screens | %2 | %3 | %4").arg(m_screens.size()).arg(controls).arg(unnamed).arg(faults));
    return lines;
}

QStringList AccessibilityAudit::faults() const
{
    QStringList lines;
    for (const Screen &screen : m_screens) {
        for (const QString &fault : screen.faults)
            lines.append(screen.title + QStringLiteral(": ") + fault);
    }
    return lines;
}

} // namespace kivora::test
