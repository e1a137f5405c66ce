/*
 * Stores a video in the vault and at once previews the stored copy, so a result is returned only
 * for a file that could be read back.
 */
#include "Kivora/ParentVideoLibrary/VideoFileSealing.h"

#include "Kivora/LibraryMedia/VaultVideoPreview.h"

#include <QDir>
#include <QFile>

namespace kivora {

SealedVideo sealVideoFile(const QString &file, const QString &folder, const QByteArray &key,
                          const CancellationToken &cancel)
{
    const VaultMedia media = VaultMedia::store(file, folder, key, cancel);
    try {
        const VaultVideoPreview preview = vaultVideoPreview(VaultInput{media, folder, key}, false);
        return {media, preview.duration, preview.cover};
    } catch (...) {
        // The caller never gets the file's name after a throw, so it is removed here.
        QFile::remove(QDir(folder).filePath(media.fileName()));
        throw;
    }
}

} // namespace kivora
