/*
 * Creates private temporary folders and writes payload files into them; a file lasts only as long
 * as its folder object, so the caller must keep that object while using the path.
 */
#include "KivoraCore/FamilyCloud/PrivateFiles.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace kivora {

std::unique_ptr<QTemporaryDir> newPrivateFolder()
{
    auto folder = std::make_unique<QTemporaryDir>(QDir(AppPaths::privateTempDir()).filePath(QStringLiteral("payload-XXXXXX")));
    if (!folder->isValid())
        throw PairingFailure(QStringLiteral("无法写入临时文件，请检查磁盘空间后重试。"));
    return folder;
}

QString writePrivateFile(const QTemporaryDir &folder, const QByteArray &bytes)
{
    const QString path = folder.filePath(uuidText(QUuid::createUuid()));
    QFile file(path);
    // NewOnly refuses an existing file instead of overwriting it. The flush brings out write
    // errors, such as a full disk, before the path is returned.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.flush())
        throw PairingFailure(QStringLiteral("无法写入临时文件，请检查磁盘空间后重试。"));
    return path;
}

} // namespace kivora
