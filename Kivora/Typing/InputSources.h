#pragma once

#include "Kivora/Typing/InputSourceProvider.h"

#include <memory>

namespace kivora::InputSources {

/// The application's input-source provider: Fcitx 5 when it runs on the session bus,
/// else IBus on its own bus (or on the session bus), else one that knows no source.
/// Created on first use, owned by the application object.
InputSourceProvider &shared();

/// Puts `provider` in place of the desktop's (tests); nullptr goes back to the desktop's.
/// The caller keeps ownership.
void setShared(InputSourceProvider *provider);

/// Looks for a running input method framework and makes its provider.
std::unique_ptr<InputSourceProvider> detect();

/// The address of IBus's bus: $IBUS_ADDRESS, else the address file IBus writes for this
/// display ($IBUS_ADDRESS_FILE or ~/.config/ibus/bus/<machine id>-<host>-<display>).
QString ibusAddress();

} // namespace kivora::InputSources
