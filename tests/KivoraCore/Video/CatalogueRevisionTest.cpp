// A child puts back an older copy of the video library's catalogue with the vault file of a
// video the parent removed since, on a library opened as the program opens it (the device
// key and the catalogue's revision in the keyring).

#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

enum class Copy { none, thisVersion, beforeRevisions };

/// The program's library of a data root, with its keys in a keyring of the test's own.
class ProgramLibrary {
public:
    ProgramLibrary() { Keychain::setSharedBackendForTesting(m_keychain); }
    ~ProgramLibrary()
    {
        m_owner.reset();
        Keychain::setSharedBackendForTesting(nullptr);
    }

    VideoLibrary &open()
    {
        m_owner.reset();
        m_owner = std::make_unique<VideoLibraryOwner>(m_root.path(), [] { return DeviceSecret::videoLibraryKey(); },
                                                      &CatalogueRevisionRecord::inKeyring);
        return *m_owner->library();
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

QStringList videoNames(const VideoLibrary &library)
{
    QStringList names;
    for (const LibraryVideo &video : library.videos())
        names.append(video.name);
    return names;
}

} // namespace

Q_DECLARE_METATYPE(Copy)

class CatalogueRevisionTest : public QObject {
    Q_OBJECT

private slots:
    void olderCatalogueIsRefused_data()
    {
        QTest::addColumn<Copy>("copy");
        QTest::addColumn<QStringList>("videos");
        QTest::newRow("nothing put back") << Copy::none << QStringList{QStringLiteral("恐龙")};
        QTest::newRow("copy taken by this version") << Copy::thisVersion << QStringList();
        QTest::newRow("copy taken before revisions were kept") << Copy::beforeRevisions << QStringList();
    }

    void olderCatalogueIsRefused()
    {
        QFETCH(Copy, copy);
        QFETCH(QStringList, videos);
        ProgramLibrary program;
        if (copy == Copy::beforeRevisions) {
            program.fillWithoutRecord();
            program.copyAside();
        }
        VideoLibrary *library = &program.open();
        if (copy != Copy::beforeRevisions)
            program.addVideos(*library);
        if (copy == Copy::thisVersion)
            program.copyAside();
        // A bookmark saved after the copy changes no video.
        library->saveBookmark(QUuid::createUuid(), library->videos().last().id, VideoBookmark{5, false, std::nullopt});
        library->removeVideo(library->videos().first().id);
        program.close();

        if (copy != Copy::none)
            program.putBack();
        library = &program.open();
        QCOMPARE(videoNames(*library), videos);
        QCOMPARE(library->catalogueRefusal().has_value(), copy != Copy::none);
        if (copy == Copy::none)
            return;
        QVERIFY(library->keptAsideFolder());
        QVERIFY(folderEntries(*library->keptAsideFolder()).contains(QStringLiteral("catalog")));
        QVERIFY(!folderEntries(library->folder()).contains(QStringLiteral("catalog")));

        // The library goes on from there: the parent's next video is kept.
        program.addVideos(*library);
        library = &program.open();
        QVERIFY(!library->catalogueRefusal());
        QCOMPARE(library->videos().size(), 2);
    }
};

KIVORA_REGISTER_TEST(CatalogueRevisionTest)
#include "CatalogueRevisionTest.moc"
