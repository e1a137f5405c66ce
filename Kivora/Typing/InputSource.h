#pragma once

#include <QString>

namespace kivora {

/// A keyboard input source of the desktop's input method framework (an IBus engine or a
/// Fcitx input method).
struct InputSource {
    /// The framework's name for it ("xkb:us::eng", "pinyin", "keyboard-us").
    QString id;
    /// Its language code ("en", "zh_CN"); derived from the name when the framework has none.
    QString language;

    bool operator==(const InputSource &) const = default;

    /// The language of a source that reports none: Chinese input methods by their name.
    static QString languageFromName(const QString &id);
};

/// Whether the source is a Chinese one: its language begins with "zh".
bool isChineseInputSource(const InputSource &source);

} // namespace kivora
