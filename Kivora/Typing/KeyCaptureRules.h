#pragma once

#include "Kivora/Typing/KeyPress.h"

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

namespace kivora {

/// How a key capture is set up by its page.
struct KeyCaptureOptions {
    /// Deliver the characters as typed; otherwise the key's unshifted symbol, lower-cased.
    bool preserveCase = false;
    /// F and J count by their physical keys; the Chinese input source does not block.
    bool homeKeySample = false;
    /// Only letters are delivered, found by character or else by physical key.
    bool letterGame = false;
};

/// What key capture does with one key press its window received.
struct KeyOutcome {
    enum class Action {
        Pass,    ///< leave the event to the window
        Deliver, ///< hand `key` to the page and swallow the event
        Paste,   ///< report a paste attempt and swallow the event
        Swallow, ///< swallow without delivering (printable key under a Chinese input source)
    };
    Action action = Action::Pass;
    QString key;

    bool operator==(const KeyOutcome &) const = default;
};

namespace KeyCaptureRules {

/// Command keys here: Ctrl (the Command key elsewhere), Alt (Option) and Meta/Super.
constexpr Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

/// Evdev scan codes of the home keys.
constexpr int scanCodeF = 33;
constexpr int scanCodeJ = 36;

/// The capital letter on the physical key with evdev scan code `scanCode` on a US-shaped
/// keyboard, whatever the layout.
std::optional<QChar> letterForScanCode(int scanCode);

/// Decides one key press of a capture whose window is the active one and that no parent
/// verification is holding up. `chineseSourceActive` is asked only when a printable key
/// would otherwise be delivered.
KeyOutcome decide(const KeyPress &press, const KeyCaptureOptions &options,
                  const std::function<bool()> &chineseSourceActive);

} // namespace KeyCaptureRules

} // namespace kivora
