#pragma once

#include <QString>

namespace kivora {

/// A file attached to a record. When saving, `filePath` names the caller's file, which the
/// cloud copies at once (the caller may delete it afterwards); in a fetched record it names
/// the cloud's own copy inside the cloud folder, to be read, never written.
struct CloudAsset {
    QString filePath;

    bool operator==(const CloudAsset &) const = default;
};

} // namespace kivora
