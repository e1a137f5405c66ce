#pragma once

#include <QStringList>

namespace kivora {

/// Tags as the family's videos keep them: each trimmed of white space and line breaks,
/// empty and repeated ones dropped, the rest in ascending order of their Unicode scalars.
QStringList normalizedTags(const QStringList &tags);

} // namespace kivora
