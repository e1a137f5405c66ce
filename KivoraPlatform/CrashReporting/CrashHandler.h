#pragma once

#include <QString>

namespace kivora::CrashHandler {

/// The file name suffix of the reports the handler writes.
inline constexpr const char *reportSuffix = ".crash";

/// Installs the handler for SIGSEGV, SIGABRT, SIGBUS, SIGILL and SIGFPE. On such a signal it
/// writes one report into `directory` (which must exist, private to the user) and then lets
/// the signal take its default action, so the process still ends as it would have.
///
/// Everything the handler needs (the report's path, the executable's path, an alternate
/// signal stack) is prepared here; in the handler only async-signal-safe calls run:
/// open/write/read/close, backtrace() into a fixed array, clock_gettime, gettid, raise.
/// The report is text: "kivora-crash 1", then lines "signal N", "thread TID",
/// "time SECONDS", "executable PATH", one "frame 0xADDRESS" per stack frame (innermost
/// first), then "maps" followed by a copy of /proc/self/maps. Installing again replaces the
/// directory. Main thread.
bool install(const QString &directory);

/// Restores the signal dispositions found at install.
void uninstall();

bool isInstalled();

} // namespace kivora::CrashHandler
