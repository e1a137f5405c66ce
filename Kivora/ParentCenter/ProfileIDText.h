#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace kivora::ProfileIDText {

/// The upper-case UUID text QML passes profile ids as.
inline QString of(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

/// Empty text for none.
inline QString of(const std::optional<QUuid> &id)
{
    return id ? of(*id) : QString();
}

/// Nothing for empty or malformed text.
inline std::optional<QUuid> parse(const QString &text)
{
    const QUuid id(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

} // namespace kivora::ProfileIDText
