#pragma once

#include <QString>

#include <optional>

namespace kivora::SystemInfo {

/// The group whose members may administer this machine.
inline constexpr const char *administratorGroup = "sudo";

/// Whether this process runs for a member of `group`: its gid is among the process's
/// supplementary groups or is the effective group. Absent when the group does not exist or
/// the group list cannot be read.
std::optional<bool> isMemberOfGroup(const char *group = administratorGroup);

/// "$XDG_CONFIG_HOME/autostart/kivora.desktop".
QString loginItemPath();

/// Whether the program starts at login: its autostart entry at `path` exists and is not
/// marked "Hidden=true" in its "[Desktop Entry]" group.
bool isLoginItemEnabled(const QString &path = loginItemPath());

/// The system's human-readable name and version ("Debian GNU/Linux 12 (bookworm)").
QString operatingSystemText();

/// The kernel's name, "Linux" here.
QString kernelName();
/// The kernel release as exactly three decimal numbers joined by "." ("6.1.0"); missing
/// parts are 0.
QString kernelVersion();

} // namespace kivora::SystemInfo
