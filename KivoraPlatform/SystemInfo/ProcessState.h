#pragma once

#include <QtGlobal>

#include <optional>

namespace kivora::ProcessState {

/// The state letter /proc gives the process `pid` (R, S, D, Z, X…); none when there is no
/// such process.
std::optional<char> of(qint64 pid);

/// Whether the process `pid` has ended and closed its files: gone, or a zombie whose every
/// thread has ended. A process on its way out gives up its memory, and with it its
/// executable, before its files.
bool hasEnded(qint64 pid);

} // namespace kivora::ProcessState
