#pragma once

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Profiles/ChildProfile.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora::ProfileIDText {

/// The upper-case UUID text QML passes profile ids as; empty for the null id.
inline QString of(const QUuid &id)
{
    return id.isNull() ? QString() : uuidText(id);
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

/// The profile with `id` among `profiles`, as a copy.
inline std::optional<ChildProfile> find(const QList<ChildProfile> &profiles, const QUuid &id)
{
    if (id.isNull())
        return std::nullopt;
    for (const ChildProfile &profile : profiles) {
        if (profile.id == id)
            return profile;
    }
    return std::nullopt;
}

} // namespace kivora::ProfileIDText
