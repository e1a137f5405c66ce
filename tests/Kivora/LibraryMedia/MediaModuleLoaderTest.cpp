// Opening the media module: the build's own module by name on the program's run path, and the
// files that are no module for this program, each refused with a reason instead of a crash.

#include "Kivora/MediaModule/MediaModuleLoader.h"

#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Covers both outcomes of an open: a module pointer with usable calls, or a null module with the
// reason in `problem`. The reasons are matched as parts of the dynamic loader's own English
// messages.
class MediaModuleLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void theBuildsModuleIsFoundByNameAndGivesEveryCall()
    {
        // Checked before anything else, because `mpv()` below is called through this pointer and
        // QVERIFY leaves the test when it is null.
        const MediaModule *media = MediaModuleLoader::shared();
        QVERIFY(media);
        // Opening it again gives the same loaded module.
        const MediaModuleLoader::Result again = MediaModuleLoader::open(MediaModuleLoader::fileName);
        QVERIFY2(again.module == media, qPrintable(again.problem));
        const MpvCalls &mpv = media->mpv();
        for (const void *call : {reinterpret_cast<const void *>(mpv.create), reinterpret_cast<const void *>(mpv.waitEvent),
                                 reinterpret_cast<const void *>(mpv.renderContextFree),
                                 reinterpret_cast<const void *>(mpv.createSoftwareRenderContext),
                                 reinterpret_cast<const void *>(mpv.loadVaultVideo)})
            QVERIFY(call);
    }

    // A row with both `contents` and `library` empty leaves the path without a file. A row with
    // `library` set skips the temporary folder.
    void aFileThatIsNoModuleIsRefusedWithItsReason_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << QString() << QStringLiteral("No such file");
        // 14 bytes repeated 300 times make 4200, longer than an ELF header, so the refusal is
        // about the wrong content and not the length.
        QTest::newRow("not a shared object") << QByteArray("not a library\n").repeated(300) << QString()
                                             << QStringLiteral("invalid ELF header");
        // The literal is split because `\x7fE` would be read as one longer hex escape.
        QTest::newRow("cut short") << QByteArray("\x7f" "ELF") << QString() << QStringLiteral("file too short");
        QTest::newRow("a library without the entry point")
            << QByteArray() << QStringLiteral("libm.so.6") << QStringLiteral("has no entry point kivora_media_module");
    }

    void aFileThatIsNoModuleIsRefusedWithItsReason()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, library);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A bare library name has no slash, so the dynamic loader looks it up on its search path
        // instead of in the folder.
        QString file = library.isEmpty() ? folder.filePath(QStringLiteral("libkivora-media.so")) : library;
        if (!contents.isEmpty()) {
            // Lives only in this block: its destructor flushes and closes the file before the open
            // below reads it.
            QFile written(file);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(contents);
        }
        const MediaModuleLoader::Result opened = MediaModuleLoader::open(QFile::encodeName(file));
        QVERIFY(!opened.module);
        QVERIFY2(opened.problem.contains(reason), qPrintable(opened.problem));
    }
};

KIVORA_REGISTER_TEST(MediaModuleLoaderTest)
#include "MediaModuleLoaderTest.moc"
