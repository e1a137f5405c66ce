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

/// Where the program's login item stands, numbered as the parent's status report counts.
enum class LoginItemStatus {
    notRegistered = 0,    ///< no autostart entry
    enabled = 1,          ///< the entry starts the program at login
    requiresApproval = 2, ///< the entry is switched off in the desktop's start-up settings
                          ///< ("Hidden=true", "X-GNOME-Autostart-enabled=false"); only the
                          ///< person switches it on again there
    notFound = 3,         ///< an entry is there but cannot be read
};

/// The status of the autostart entry at `path`, from its "[Desktop Entry]" group.
LoginItemStatus loginItemStatus(const QString &path = loginItemPath());

/// Whether the program starts at login: `loginItemStatus` is `enabled`.
bool isLoginItemEnabled(const QString &path = loginItemPath());

/// The system's human-readable name and version ("Debian GNU/Linux 12 (bookworm)").
QString operatingSystemText();

/// The kernel's name, "Linux" here.
QString kernelName();
/// The kernel release as exactly three decimal numbers joined by "." ("6.1.0"); missing
/// parts are 0.
QString kernelVersion();

} // namespace kivora::SystemInfo
