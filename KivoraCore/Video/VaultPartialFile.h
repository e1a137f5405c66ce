#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QUuid>

namespace kivora::VaultPartialFile {

/// The ending of a vault file's name while it is written. The file takes its own name (the
/// media id) only once it is whole and synced, so a vault file named by its id is always
/// whole, and a file under this name is what an import or a download cut short left behind:
/// its folder's next opening removes it.
inline constexpr QLatin1StringView suffix(".partial");

/// The name the vault file `name` has while it is written.
inline QString nameFor(const QString &name)
{
    return name + suffix;
}

/// Whether `name` is the name of a vault file still being written: a UUID in either letter
/// case, then the ending.
inline bool isPartialName(QStringView name)
{
    constexpr qsizetype uuidLength = 36;
    return name.size() == uuidLength + suffix.size() && name.endsWith(suffix)
           && !QUuid::fromString(name.left(uuidLength)).isNull();
}

} // namespace kivora::VaultPartialFile
