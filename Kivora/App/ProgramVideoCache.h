#pragma once

#include "KivoraCore/VideoCache/VideoCacheServices.h"

namespace kivora::ProgramVideoCache {

/// What the running program gives its video cache: covers and lengths read from vault videos
/// with FFmpeg, the unseen look at web pages (its web view loads the web engine only when a
/// page is looked at), frame screening with the classifier the program carries, and the
/// reward player closing the tabs of copies that go away.
VideoCacheServices services();

/// Hands `services()` to the program's video library owner; called before it is first used.
void install();

} // namespace kivora::ProgramVideoCache
