#pragma once

#include <QMetaEnum>
#include <QString>

#include <optional>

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

/// The value `enumKeyName` writes as `name` ("libraryPage" → `LibraryPage`), or none for a
/// name it never writes: the key itself ("LibraryPage"), an unknown or an empty name.
template <typename Enum>
std::optional<Enum> enumOfKeyName(const QString &name)
{
    if (name.isEmpty() || !name.at(0).isLower())
        return std::nullopt;
    QByteArray key = name.toLatin1();
    key[0] = char(QChar::toUpper(uchar(key[0])));
    bool found = false;
    const int value = QMetaEnum::fromType<Enum>().keyToValue(key.constData(), &found);
    return found ? std::optional<Enum>(Enum(value)) : std::nullopt;
}

} // namespace kivora
