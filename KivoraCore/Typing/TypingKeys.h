#pragma once

#include <QString>
#include <QStringList>

namespace kivora {

/// Keys of the typing course are user-perceived characters: one grapheme cluster each,
/// kept as a QString so that a letter with a combining mark stays one key.
namespace TypingKeys {

/// The characters of `text`, in order (grapheme clusters).
QStringList split(const QString &text);

/// Whether two keys are the same character. Canonically equivalent spellings count as one
/// character (a precomposed "é" equals "e" followed by U+0301); case is significant.
bool same(const QString &first, const QString &second);

} // namespace TypingKeys

} // namespace kivora
