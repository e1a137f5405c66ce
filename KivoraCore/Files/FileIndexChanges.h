#pragma once

#include "KivoraCore/Files/FileIndex.h"

#include <QStringList>

namespace kivora {

/// A child's index with a listing of the file zone's changes folded in, and the problem lines
/// of the records the listing left out (each reported by this listing alone: the cursor moved
/// past it).
struct FileIndexChanges {
    FileIndex index;
    QStringList skipped;
};

} // namespace kivora
