#pragma once

#include <QString>

namespace kivora::CloudFolder {

/// The default cloud folder: "Kivora-Cloud" beside the program's data folder
/// ($XDG_DATA_HOME/Kivora-Cloud).
QString defaultPath();

/// Makes `folder` ready to hold a store, with its "assets" folder. The default folder is
/// made when missing and kept private (0700). A folder chosen in the settings keeps the mode
/// its owner gave it (a new one is made 0700), but one that every user of this computer may
/// write into is refused: anyone could put another database in its place. Throws CloudError
/// (local) with a sentence to show when the folder cannot be used.
void prepare(const QString &folder);

/// Moves the database file of `folder`, and its WAL and shared-memory files, aside under the
/// name "cloud.sqlite.damaged-<UTC time>" (nothing is deleted); gives the new path of the
/// database file. Throws CloudError (local) when a file cannot be moved.
QString setAsideDatabase(const QString &folder);

} // namespace kivora::CloudFolder
