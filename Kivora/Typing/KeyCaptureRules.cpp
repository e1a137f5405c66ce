/*
 * Maps one key press and the page's options to an outcome, without touching the event or keeping
 * state between calls. The checks run in a fixed order and the first that applies decides: letter
 * game, paste, home keys, then printable text. A default-built outcome means Pass, so each `return
 * {}` leaves the key to the window.
 */
#include "Kivora/Typing/KeyCaptureRules.h"

#include <QHash>

namespace kivora::KeyCaptureRules {

namespace {

using Action = KeyOutcome::Action;

const QHash<int, QChar> &letterTable()
{
    // Built on the first call and shared by later ones, which get a reference to the same table.
    static const QHash<int, QChar> table = [] {
        const QHash<int, char> scanCodes{
            {16, 'Q'}, {17, 'W'}, {18, 'E'}, {19, 'R'}, {20, 'T'}, {21, 'Y'}, {22, 'U'}, {23, 'I'}, {24, 'O'},
            {25, 'P'}, {30, 'A'}, {31, 'S'}, {32, 'D'}, {33, 'F'}, {34, 'G'}, {35, 'H'}, {36, 'J'}, {37, 'K'},
            {38, 'L'}, {44, 'Z'}, {45, 'X'}, {46, 'C'}, {47, 'V'}, {48, 'B'}, {49, 'N'}, {50, 'M'}};
        QHash<int, QChar> letters;
        for (auto it = scanCodes.cbegin(); it != scanCodes.cend(); ++it)
            letters.insert(it.key(), QChar::fromLatin1(it.value()));
        return letters;
    }();
    return table;
}

bool isSingleAscii(const QString &text)
{
    // An empty text, as from a bare Shift, fails the size test before at(0) is read.
    return text.size() == 1 && text.at(0).unicode() < 128;
}

bool isAsciiLetter(QChar character)
{
    const char16_t c = character.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

KeyOutcome deliver(const QString &key)
{
    return {Action::Deliver, key};
}

// The typed character wins over the key's position: an "a" typed on the key with scan code 16 is
// delivered as "a", not "Q". A digit passes even when its key has a letter in the table. Only text
// that is not one ASCII character falls back on the position, so "й" on scan code 16 gives "Q", a
// capital with or without Shift.
KeyOutcome decideLetterGame(const KeyPress &press)
{
    if (press.modifiers & commandKeys)
        return {};
    // The characters as typed: only Shift and Caps Lock can be held here.
    if (isSingleAscii(press.text))
        return isAsciiLetter(press.text.at(0)) ? deliver(press.text) : KeyOutcome{};
    const std::optional<QChar> letter = letterForScanCode(press.scanCode);
    return letter ? deliver(QString(*letter)) : KeyOutcome{};
}

bool isPasteKey(const KeyPress &press)
{
    // Reads the unshifted symbol because Ctrl can turn the typed text into a control character.
    const bool controlV = (press.modifiers & Qt::ControlModifier) && press.unshifted.toLower() == QLatin1String("v");
    const bool shiftInsert = press.key == Qt::Key_Insert && (press.modifiers & Qt::ShiftModifier)
        && !(press.modifiers & commandKeys);
    return controlV || shiftInsert;
}

std::optional<KeyOutcome> homeKey(const KeyPress &press)
{
    if (press.scanCode == scanCodeJ)
        return deliver(QStringLiteral("j"));
    if (press.scanCode == scanCodeF)
        return deliver(QStringLiteral("f"));
    return std::nullopt;
}

bool isPrintableAscii(const QString &text)
{
    if (!isSingleAscii(text))
        return false;
    const char16_t c = text.at(0).unicode();
    return c >= 32 && c != 127;
}

} // namespace

std::optional<QChar> letterForScanCode(int scanCode)
{
    const auto found = letterTable().constFind(scanCode);
    if (found == letterTable().cend())
        return std::nullopt;
    return *found;
}

KeyOutcome decide(const KeyPress &press, const KeyCaptureOptions &options,
                  const std::function<bool()> &chineseSourceActive)
{
    // Comes before the paste check, so in a letter game Ctrl+V passes to the window and no paste
    // is reported.
    if (options.letterGame)
        return decideLetterGame(press);
    if (isPasteKey(press))
        return {Action::Paste, {}};
    const bool commandHeld = press.modifiers & commandKeys;
    if (options.homeKeySample && !commandHeld) {
        if (const std::optional<KeyOutcome> outcome = homeKey(press))
            return *outcome;
    }
    // Shift+1 on a US layout gives "!" with preserveCase and "1" without it.
    const QString text = options.preserveCase ? press.text : press.unshifted.toLower();
    if (commandHeld || !isPrintableAscii(text))
        return {};
    // An empty callback counts as no Chinese source. The order of the tests keeps the callback
    // from being asked during the home key sample.
    if (options.homeKeySample || !chineseSourceActive || !chineseSourceActive())
        return deliver(text);
    // A Chinese input source would compose the letter: neither deliver nor pass it on.
    return {Action::Swallow, {}};
}

} // namespace kivora::KeyCaptureRules
