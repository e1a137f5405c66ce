// A child puts back an older copy of the video library's catalogue with the vault file of a
// video the parent removed since, on a library opened as the program opens it (the device
// key and the catalogue's revision in the keyring).

#include "tests/KivoraCore/Video/ProgramVideoLibrary.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

enum class Copy { none, thisVersion, beforeRevisions };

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
        ProgramVideoLibrary program;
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
