#pragma once

#include <QString>

/// Texts measured in user-perceived characters (grapheme clusters), as a person counts them.
namespace kivora::UserCharacters {

qsizetype count(const QString &text);
/// The first `limit` characters of `text` (all of it when it is shorter).
QString prefix(const QString &text, qsizetype limit);

} // namespace kivora::UserCharacters
