#pragma once

#include <QString>

namespace kivora::ReadingText {

/// Whether the character's first code point has the Unicode Alphabetic property: every Han
/// character, every Latin letter and letter numbers such as 〇; not punctuation, digits or
/// spaces. The catalogue checks and the passage windows both count letters by this rule.
bool isLetter(const QString &character);

/// A pinyin syllable as keyboard letters: ü (with or without a tone mark) becomes v, then
/// the tone marks go; letter case stays ("lǜ" gives "lv", "zhōng" gives "zhong").
QString keyboardPinyin(const QString &syllable);

} // namespace kivora::ReadingText
