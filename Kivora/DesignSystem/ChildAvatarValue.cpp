/*
 * Holds one `ChildAvatar` for QML and checks its kind before reading the preset or the photo, so
 * each getter has a neutral answer for the other kind.
 */
#include "Kivora/DesignSystem/ChildAvatarValue.h"

namespace kivora {

ChildAvatarValue::ChildAvatarValue() : m_avatar(ChildAvatar::preset(ChildAvatar::Preset::rabbit)) {}

ChildAvatarValue::ChildAvatarValue(const ChildAvatar &avatar) : m_avatar(avatar) {}

int ChildAvatarValue::presetRawValue() const
{
    return m_avatar.isPreset() ? int(m_avatar.presetValue()) : -1;
}

QByteArray ChildAvatarValue::photoData() const
{
    return m_avatar.isPhoto() ? m_avatar.photoData() : QByteArray();
}

} // namespace kivora
