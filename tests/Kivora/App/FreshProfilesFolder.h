#pragma once

#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

/// What the child home's tests start from: a keychain of their own in memory and a data
/// folder without profiles or training databases. The journal (append-only) stays and
/// keeps growing; `journal()` gives what was written since `prepare()`.
namespace kivora::test::FreshProfilesFolder {

inline QString journalPath()
{
    return AppPaths::dataRoot() + QStringLiteral("/activity.jsonl");
}

/// Where the journal stood at the last `prepare()`.
inline qint64 &journalStart()
{
    static qint64 start = 0;
    return start;
}

/// False when an old file could not be removed.
inline bool prepare()
{
    journalStart() = QFile(journalPath()).size();
    Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
    QDir data(AppPaths::dataRoot());
    bool removed = true;
    for (const QString &file : data.entryList({QStringLiteral("profiles.json"), QStringLiteral("*.sqlite*")}))
        removed = data.remove(file) && removed;
    return removed;
}

inline void finish()
{
    Keychain::setSharedBackendForTesting(nullptr);
}

/// The activity journal's lines written since `prepare()`.
inline QByteArray journal()
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(journalStart()))
        return {};
    return file.readAll();
}

} // namespace kivora::test::FreshProfilesFolder
