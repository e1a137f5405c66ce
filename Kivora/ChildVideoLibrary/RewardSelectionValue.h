#pragma once

#include "Kivora/RewardPlayer/RewardSelection.h"

#include <QMetaType>
#include <QVariant>

#include <optional>

Q_DECLARE_METATYPE(kivora::RewardSelection)

namespace kivora {

/// A selection as the video views hand it to QML: an opaque value that QML passes on to the
/// action that opens it, never reads.
inline QVariant selectionValue(const RewardSelection &selection)
{
    return QVariant::fromValue(selection);
}

/// The selection inside `value`, or none when it holds something else.
inline std::optional<RewardSelection> selectionFromValue(const QVariant &value)
{
    // Read in place: the type has no empty value for QVariant::value to fall back on.
    if (value.metaType() != QMetaType::fromType<RewardSelection>())
        return std::nullopt;
    return *static_cast<const RewardSelection *>(value.constData());
}

} // namespace kivora
