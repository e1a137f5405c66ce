#pragma once

#include "KivoraCore/Video/VaultMedia.h"

#include <QString>
#include <QUuid>

namespace kivora::test {

/// Viewing allowed all day on this computer for `child`, with an hour of free videos.
void allowFreeViewing(const QUuid &child);

/// The video file `movie` sealed into the library of this computer's data folder as the free
/// video `title` of `seconds`, reviewed and clear; the vault file it was sealed into.
VaultMedia addFreeVaultVideo(const QString &movie, const QString &title, int seconds);

} // namespace kivora::test
