#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QByteArray>
#include <QJsonValue>
#include <QUrl>

#include <array>
#include <variant>

namespace kivora {

/// How a child is shown: one of four preset animals, or the bytes of a small square JPEG
/// photo. Carried unchanged in profiles, household records and backups.
///
/// JSON: {"preset": {"_0": raw value}} or {"photo": {"_0": Base64}}.
class ChildAvatar {
public:
    /// Raw values are the rows of the companion picture sheet.
    enum class Preset { rabbit = 0, bear = 1, fox = 2, cat = 3 };

    /// The presets in raw-value order, as the chooser offers them.
    static constexpr std::array<Preset, 4> allPresets{Preset::rabbit, Preset::bear, Preset::fox, Preset::cat};

    /// Longest side and byte budget of an imported photo.
    static constexpr int photoPixelSize = 224;
    static constexpr qint64 photoMaxBytes = 32768;

    static ChildAvatar preset(Preset preset);
    static ChildAvatar photo(const QByteArray &jpeg);

    /// A photo avatar made from a picture file: its centred square, at most 224 pixels a
    /// side and 32,768 bytes. Throws `PairingFailure` "无法读取照片，请选择其他图片。" when
    /// the file cannot be opened as an image, and the thumbnail's own failures.
    static ChildAvatar importingPhoto(const QUrl &fileURL);

    bool isPreset() const { return std::holds_alternative<Preset>(m_value); }
    bool isPhoto() const { return std::holds_alternative<QByteArray>(m_value); }
    /// The preset; only for a preset avatar.
    Preset presetValue() const { return std::get<Preset>(m_value); }
    /// The JPEG bytes; only for a photo avatar.
    const QByteArray &photoData() const { return std::get<QByteArray>(m_value); }

    static ChildAvatar fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const ChildAvatar &) const = default;

private:
    explicit ChildAvatar(std::variant<Preset, QByteArray> value) : m_value(std::move(value)) {}

    std::variant<Preset, QByteArray> m_value;
};

constexpr auto jsonRawValues(ChildAvatar::Preset)
{
    using P = ChildAvatar::Preset;
    return Json::rawValues<P, qint64>({{P::rabbit, 0}, {P::bear, 1}, {P::fox, 2}, {P::cat, 3}});
}

} // namespace kivora
