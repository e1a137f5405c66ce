#pragma once

#include <QString>

namespace kivora::GraphemeText {

/// The number of characters a person sees (grapheme clusters): an emoji with its
/// modifiers, a letter with its combining marks or a Chinese character is one.
qsizetype count(const QString &text);

/// The length in UTF-16 units of the first `characters` grapheme clusters of `text`
/// (all of it when it has no more).
qsizetype prefixLength(const QString &text, qsizetype characters);

} // namespace kivora::GraphemeText
