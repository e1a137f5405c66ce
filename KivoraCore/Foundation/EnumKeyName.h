#pragma once

#include <QMetaEnum>
#include <QString>

namespace kivora {

/// The key of a `Q_ENUM` value with its first letter in lower case (`LibraryPage` →
/// "libraryPage"): how a mode that QML names by its capitalised key is written in logs and
/// read back by tests. Empty for a value the enum does not have.
template <typename Enum>
QString enumKeyName(Enum value)
{
    QString name = QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
    if (!name.isEmpty())
        name[0] = name[0].toLower();
    return name;
}

} // namespace kivora
