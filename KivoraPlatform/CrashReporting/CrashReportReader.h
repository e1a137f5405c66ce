#pragma once

#include "KivoraPlatform/CrashReporting/CrashEvent.h"

#include <QByteArray>

#include <optional>

namespace kivora::CrashReportReader {

/// The event of a report written by the crash handler (see CrashHandler.h): level "fatal",
/// one exception typed by the signal's name ("SIGSEGV"...) with a "signal" mechanism that
/// was not handled, the crashed thread with the stack, and a debug image (code file, image
/// address and size) for every module a frame runs in. Frames carry the instruction
/// address, their module's image address and file, and whether the module is the program's
/// own executable. Absent when `report` has no header or no valid signal line (a torn or
/// foreign file).
std::optional<CrashEvent> read(const QByteArray &report);

/// "SIGSEGV", "SIGABRT", "SIGBUS", "SIGILL", "SIGFPE"; "SIG" and the number for others.
QString signalName(int signal);

} // namespace kivora::CrashReportReader
