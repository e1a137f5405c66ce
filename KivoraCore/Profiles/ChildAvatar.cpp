/*
 * Builds an avatar from a preset, JPEG bytes, a picture file or JSON, and writes it back as a
 * single-case JSON object. Only the file import makes a thumbnail and applies the size limits.
 */
#include "KivoraCore/Profiles/ChildAvatar.h"

#include "KivoraCore/Foundation/JsonEnumCase.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Media/JPEGThumbnail.h"

#include <QFile>
#include <QImageReader>

namespace kivora {

ChildAvatar ChildAvatar::preset(Preset preset)
{
    return ChildAvatar(preset);
}

ChildAvatar ChildAvatar::photo(const QByteArray &jpeg)
{
    // The bytes are stored as given; neither their format nor their length is checked here.
    return ChildAvatar(jpeg);
}

ChildAvatar ChildAvatar::importingPhoto(const QUrl &fileURL)
{
    const QString cannotOpen = QStringLiteral("无法读取照片，请选择其他图片。");
    if (!fileURL.isLocalFile())
        throw PairingFailure(cannotOpen);
    QFile file(fileURL.toLocalFile());
    // An empty format means that no image reader recognises the content, so such a file is refused
    // before any thumbnail work.
    if (!file.open(QIODevice::ReadOnly) || QImageReader::imageFormat(&file).isEmpty())
        throw PairingFailure(cannotOpen);
    return photo(makeJPEGThumbnail(file, true, photoPixelSize, photoMaxBytes));
}

ChildAvatar ChildAvatar::fromJson(const QJsonValue &value)
{
    return Json::decodeCase<ChildAvatar>(value, {
        {"preset", [](const Json::ObjectReader &p) { return preset(p.required<Preset>("_0")); }},
        {"photo", [](const Json::ObjectReader &p) { return photo(p.required<QByteArray>("_0")); }},
    });
}

QJsonValue ChildAvatar::toJson() const
{
    // A fox becomes {"preset": {"_0": 2}}; fromJson looks for the same case names and "_0" key.
    if (isPreset())
        return Json::encodeCase("preset", Json::ObjectWriter().set("_0", presetValue()));
    return Json::encodeCase("photo", Json::ObjectWriter().set("_0", photoData()));
}

} // namespace kivora
