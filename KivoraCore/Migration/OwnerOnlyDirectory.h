#pragma once

#include <QString>

namespace kivora {

/// Creates `folder` and every missing parent with permissions 0700; an existing folder is
/// left as it is. Throws `FileError`.
void createOwnerOnlyDirectory(const QString &folder);

} // namespace kivora
