#pragma once

#include "Kivora/MediaModule/MediaModule.h"

#include "KivoraPlatform/Modules/ProgramModule.h"

#include <QString>

namespace kivora::MediaModuleLoader {

/// The module's file name, looked up on the program's run path (ProgramModule::open).
inline constexpr char fileName[] = "libkivora-media.so";

/// An opened module, or why it could not be opened.
using Result = ProgramModule::Opened<MediaModule>;

/// Opens the module `file` (a path, or a name looked up as for fileName) and asks it for this
/// program's interface (ProgramModule::openServices).
Result open(const QByteArray &file);

/// The program's media module, opened on the first call from any thread; null when it is
/// missing or broken, which is logged once. Callers then take their own failure path.
const MediaModule *shared();

/// Starts opening the shared module on a pool thread and returns at once, so that the first
/// caller of shared() that needs it (a video's play, a cover) finds it open or nearly so
/// instead of loading libmpv, FFmpeg and OpenCV on the GUI thread. Any thread; a no-op after
/// the first call.
void openAhead();

} // namespace kivora::MediaModuleLoader
