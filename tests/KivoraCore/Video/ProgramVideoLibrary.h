#pragma once

// The program's video library of a data root (the device key and the catalogue's revision in
// a keyring of the test's own), with the copies a child takes of its folder.

#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace kivora::test {

/// The program's library of a data root, with its keys in a keyring of the test's own.
class ProgramVideoLibrary {
public:
    ProgramVideoLibrary() { Keychain::setSharedBackendForTesting(m_keychain); }
    ~ProgramVideoLibrary()
    {
        m_owner.reset();
        Keychain::setSharedBackendForTesting(nullptr);
    }

    VideoLibraryOwner &openOwner()
    {
        m_owner.reset();
        m_owner = std::make_unique<VideoLibraryOwner>(m_root.path(), [] { return DeviceSecret::videoLibraryKey(); },
                                                      &CatalogueRevisionRecord::inKeyring);
        return *m_owner;
    }

    VideoLibrary &open()
    {
        return *openOwner().library();
    }

    /// The library as a version without revisions left it: no record in the keyring.
    void fillWithoutRecord()
    {
        VideoLibrary library(folder(), DeviceSecret::videoLibraryKey());
        addVideos(library);
    }

    void close() { m_owner.reset(); }

    void addVideos(VideoLibrary &library)
    {
        for (const QString &name : {QStringLiteral("小熊"), QStringLiteral("恐龙")}) {
            writeRandomFile(m_root.filePath(QStringLiteral("source")), 1000);
            const VaultMedia media =
                VaultMedia::store(m_root.filePath(QStringLiteral("source")), library.folder(), library.key());
            library.updateVideo(LibraryVideo::make(QUuid::createUuid(), name, {}, media, 10, false), false);
        }
    }

    QString folder() const { return m_root.filePath(QStringLiteral("VideoLibrary")); }

    /// Copies the catalogue and the vault files out of the library folder, as a child would.
    void copyAside()
    {
        QDir().mkpath(m_copy.path());
        for (const QString &entry : folderEntries(folder())) {
            if (entry != QLatin1String("library.lock"))
                QFile::copy(QDir(folder()).filePath(entry), m_copy.filePath(entry));
        }
    }

    void putBack()
    {
        QFile::remove(QDir(folder()).filePath(QStringLiteral("catalog")));
        for (const QString &entry : folderEntries(m_copy.path()))
            QFile::copy(m_copy.filePath(entry), QDir(folder()).filePath(entry));
    }

private:
    std::shared_ptr<MemoryKeychainBackend> m_keychain = std::make_shared<MemoryKeychainBackend>();
    QTemporaryDir m_root;
    QTemporaryDir m_copy;
    std::unique_ptr<VideoLibraryOwner> m_owner;
};

} // namespace kivora::test
