#pragma once

/// Where the person switches the programs that start at login on and off: the desktop's
/// own start-up settings. A login item switched off there ("Hidden=true",
/// "X-GNOME-Autostart-enabled=false") is switched on there again; the program never
/// overrides that choice itself.
namespace kivora::LoginItemSettings {

/// Opens the start-up settings of the running desktop (GNOME's start-up applications or
/// Tweaks, KDE's autostart module, Xfce's session settings), the first one installed, the
/// current desktop's first; without any, the folder of autostart entries in the file
/// manager. False when nothing could be opened. GUI thread.
bool open();

} // namespace kivora::LoginItemSettings
