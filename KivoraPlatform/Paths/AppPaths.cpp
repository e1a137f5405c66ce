/*
 * Answers where data, keys, cache and configuration live: in the user's standard folders or inside
 * one temporary folder. `configure` makes the choice by setting or clearing a single pointer, and
 * the roots are worked out from it on each call. A path string taken earlier therefore does not
 * follow a later change.
 */
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

namespace kivora {

namespace {

// Guards `isolatedFolder`. It is not recursive, so code that holds it must not call a function
// that locks it, such as `cacheRoot`.
std::mutex configurationMutex;
// Owned for the life of the process; its destructor removes the isolated folder at exit.
std::unique_ptr<QTemporaryDir> isolatedFolder;

QString underIsolatedOr(const char *isolatedName, QStandardPaths::StandardLocation location,
                        const QString &folderName = QStringLiteral("Kivora"))
{
    std::lock_guard lock(configurationMutex);
    // `location` and `folderName` count only in normal mode: `cacheRoot` is "Kivora" under the
    // cache location, or "Caches" in the isolated folder. The path is only composed, not created.
    if (isolatedFolder)
        return isolatedFolder->filePath(QString::fromLatin1(isolatedName));
    return QStandardPaths::writableLocation(location) + QLatin1Char('/') + folderName;
}

} // namespace

void AppPaths::configure(bool isolated)
{
    std::lock_guard lock(configurationMutex);
    if (!isolated) {
        isolatedFolder.reset();
        return;
    }
    // QTemporaryDir makes the folder with mode 0700 under the system temporary folder.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kivora-isolated-XXXXXX"));
    // Ends the program rather than falling back on the normal folders, where an isolated run would
    // write among the user's real files.
    if (!folder->isValid())
        qFatal("Cannot create the isolated data folder: %s", qPrintable(folder->errorString()));
    // Qt's own caches (QML, fonts, shaders) follow XDG_CACHE_HOME: keep them inside too.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder->path() + QStringLiteral("/system-cache")));
    // Stored last, once the folder is known to exist. An isolated folder from an earlier call is
    // deleted by this assignment.
    isolatedFolder = std::move(folder);
}

bool AppPaths::isIsolated()
{
    std::lock_guard lock(configurationMutex);
    return isolatedFolder != nullptr;
}

QString AppPaths::isolatedRoot()
{
    std::lock_guard lock(configurationMutex);
    return isolatedFolder ? isolatedFolder->path() : QString();
}

QString AppPaths::dataRoot()
{
    return underIsolatedOr("Data", QStandardPaths::GenericDataLocation);
}

QString AppPaths::keychainRoot()
{
    return underIsolatedOr("Keychain", QStandardPaths::GenericDataLocation, QStringLiteral("Kivora-Keychain"));
}

QString AppPaths::cacheRoot()
{
    return underIsolatedOr("Caches", QStandardPaths::GenericCacheLocation);
}

QString AppPaths::configRoot()
{
    return underIsolatedOr("Config", QStandardPaths::GenericConfigLocation);
}

QString AppPaths::privateTempDir()
{
    const QString path = cacheRoot() + QStringLiteral("/Temporary");
    ensurePrivateDirectory(path);
    return path;
}

bool AppPaths::ensurePrivateDirectory(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // Applied to an existing folder too, which narrows wider access. Parents made by mkpath keep
    // their default mode.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace kivora
