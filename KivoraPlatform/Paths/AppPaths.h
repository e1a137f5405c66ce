#pragma once

#include <QString>

namespace kivora {

/// Where the program keeps its files. Everything that writes to disk asks here.
///
/// Normally the folders follow the XDG base directories ("Kivora" under data, cache
/// and config). Under the launch argument "--isolated-training-test" all of them move
/// into one fresh private temporary folder that is removed when the process ends.
class AppPaths {
public:
    static constexpr const char *isolatedLaunchArgument = "--isolated-training-test";

    /// Chooses normal or isolated folders. Call once at start, before any path is read;
    /// without a call the normal folders are used.
    static void configure(bool isolated);
    static bool isIsolated();

    static QString dataRoot();       ///< $XDG_DATA_HOME/Kivora
    /// $XDG_DATA_HOME/Kivora-Keychain: the keychain's store choice and its private file
    /// store, beside the data folder rather than in it, because moving this computer's data
    /// to another one copies and replaces the whole data folder and keys must stay behind.
    static QString keychainRoot();
    static QString cacheRoot();      ///< $XDG_CACHE_HOME/Kivora
    static QString configRoot();     ///< $XDG_CONFIG_HOME/Kivora
    static QString isolatedRoot();   ///< the isolated folder, empty when not isolated

    /// A folder only this user can enter (0700), for temporary files; created on demand.
    static QString privateTempDir();

    /// Creates `path` (and its parents) when missing and restricts it to the owner (0700).
    /// Returns false when the folder cannot be made private.
    static bool ensurePrivateDirectory(const QString &path);
};

} // namespace kivora
