#pragma once

#include "KivoraCore/Profiles/ChildAvatar.h"

#include <QByteArray>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// A child's avatar as QML holds it: the value type `childAvatar`, made in C++ from a
/// `ChildAvatar` and handed to the avatar views unchanged. A default-made value is the
/// rabbit preset.
class ChildAvatarValue {
    Q_GADGET
    QML_VALUE_TYPE(childAvatar)
    Q_PROPERTY(bool isPhoto READ isPhoto CONSTANT)
    Q_PROPERTY(int preset READ presetRawValue CONSTANT)
    Q_PROPERTY(QByteArray photoData READ photoData CONSTANT)

public:
    ChildAvatarValue();
    explicit ChildAvatarValue(const ChildAvatar &avatar);

    const ChildAvatar &avatar() const { return m_avatar; }
    bool isPhoto() const { return m_avatar.isPhoto(); }
    /// The preset's raw value (its row in the companion sheet); -1 for a photo.
    int presetRawValue() const;
    /// The photo's encoded bytes; empty for a preset.
    QByteArray photoData() const;

    friend bool operator==(const ChildAvatarValue &, const ChildAvatarValue &) = default;

private:
    ChildAvatar m_avatar;
};

} // namespace kivora
