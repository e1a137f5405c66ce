/*
 * Copies files in under fresh random names and deletes them by those names; the folder must
 * already exist, because nothing here creates it.
 */
#include "KivoraPlatform/Cloud/CloudAssetFolder.h"

#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudFieldsCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace kivora {

CloudAssetFolder::CloudAssetFolder(const QString &path) : m_path(path) {}

QString CloudAssetFolder::copyIn(const QString &sourcePath) const
{
    const QFileInfo source(sourcePath);
    if (!source.isFile() || !source.isReadable())
        throw CloudError(CloudErrorCode::AssetFileNotFound, QStringLiteral("Asset file not found"));
    const QString name = QUuid::createUuid().toString(QUuid::Id128);
    const QString target = QDir(m_path).filePath(name);
    if (!QFile::copy(source.absoluteFilePath(), target)) {
        // The caller never learns the name of a failed copy, so any remains must go now.
        QFile::remove(target);
        throw CloudError::local(QStringLiteral("Could not copy an asset into %1").arg(m_path));
    }
    // QFile::copy carries the source's permissions over; a read-only source would otherwise leave
    // a read-only copy.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return name;
}

void CloudAssetFolder::remove(const QStringList &names) const
{
    for (const QString &name : names) {
        // Checked before the name becomes part of a path.
        if (CloudFieldsCoding::isAssetName(name))
            QFile::remove(QDir(m_path).filePath(name));
    }
}

} // namespace kivora
