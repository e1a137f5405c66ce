#include "KivoraCore/FamilyCloud/AssetFile.h"

#include <QFile>

namespace kivora::AssetFile {

Contents read(const QString &path, qint64 limit)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > limit)
        return {std::nullopt, true};
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return {std::nullopt, true};
    return {std::move(bytes), false};
}

} // namespace kivora::AssetFile
