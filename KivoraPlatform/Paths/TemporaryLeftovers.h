#pragma once

#include <QString>
#include <QStringList>

namespace kivora {

/// What an earlier run left in the program's private temporary folder: a run killed or
/// crashed in the middle of a step leaves that step's files there (a decrypted review
/// preview, a hand-over backup's or a large payload's folder). Removed at start, once the
/// program holds its one-program lock and before anything new is written there, so it
/// never meets a file another running Kivora of the user still uses.
namespace TemporaryLeftovers {

struct Removed {
    /// Entries of the folder itself that were removed, each with all it held.
    qint64 entries = 0;
    /// The bytes of the regular files among them.
    qint64 bytes = 0;
    /// Entries that could not be removed (left for the next start).
    qint64 failed = 0;
};

/// Removes every entry of `folder` but those named in `kept`, and logs how much went. A
/// symbolic link is removed as a link, never followed. A missing folder removes nothing.
Removed remove(const QString &folder, const QStringList &kept = {});

} // namespace TemporaryLeftovers

} // namespace kivora
