/*
 * Checks that AtomicFile replaces a file completely or leaves the old one as it was, with the
 * requested mode, and that failures arrive as FileError with a usable error number and message.
 * Slots ending in _data supply rows that Qt Test feeds, one at a time, to the slot of the same
 * name through QFETCH. Failure cases provoke a real error, such as a size limit, a folder or a
 * link in the way, then inspect the disk as well as the exception.
 */
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"
#include "tests/support/FileMode.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

using namespace kivora;
using kivora::test::FileSizeLimit;
using kivora::test::fileModeOf;

namespace {

// Prepares a file without AtomicFile, so the starting state does not depend on the code under
// test. Permissions are set explicitly after closing, which keeps the process umask from
// influencing them.
void writeRaw(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

} // namespace

class AtomicFileTest : public QObject {
    Q_OBJECT

private slots:
    void writesContentWithTheRequestedMode_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<unsigned>("mode");
        QTest::newRow("new private file") << false << AtomicFile::privateMode;
        QTest::newRow("new shared file") << false << AtomicFile::sharedMode;
        QTest::newRow("shared file made private") << true << AtomicFile::privateMode;
        QTest::newRow("private file made shared") << true << AtomicFile::sharedMode;
    }

    void writesContentWithTheRequestedMode()
    {
        QFETCH(bool, existing);
        QFETCH(unsigned, mode);
        QTemporaryDir folder;
        const QString path = folder.filePath("settings.json");
        // The existing file starts with the opposite kind of mode, so keeping the old permissions
        // would fail the test: 0x6644 is read and write for the owner and read for group and
        // others, 0x6600 is the owner alone. The old text is 39 bytes, so writing 3 bytes in place
        // without truncating would leave a visible tail.
        if (existing)
            writeRaw(path, "old content that is longer than the new",
                     mode == AtomicFile::privateMode ? QFile::Permissions(0x6644) : QFile::Permissions(0x6600));

        AtomicFile::write(path, "new", {.mode = mode});

        QCOMPARE(AtomicFile::read(path), QByteArray("new"));
        QCOMPARE(fileModeOf(path), mode);
    }

    void defaultModeIsPrivate()
    {
        QTemporaryDir folder;
        AtomicFile::write(folder.filePath("secret"), "x");
        QCOMPARE(fileModeOf(folder.filePath("secret")), 0600u);
    }

    void createsMissingParentFoldersOnlyWhenAsked()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("a/b/file");

        QVERIFY_THROWS_EXCEPTION(FileError, AtomicFile::write(path, "x"));
        // The refused write must not leave half of the path behind either; the second write then
        // has to create both levels, each closed to other users.
        QVERIFY(!QFile::exists(folder.filePath("a")));

        AtomicFile::write(path, "x", {.createParentFolder = true});
        QCOMPARE(AtomicFile::read(path), QByteArray("x"));
        QCOMPARE(fileModeOf(folder.filePath("a")), 0700u);
        QCOMPARE(fileModeOf(folder.filePath("a/b")), 0700u);
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("size");
        QTest::newRow("larger than a write buffer") << 4096 << (1 << 20);
        // A short write of bytes that fit a write buffer must fail as well, not commit a torn file.
        QTest::newRow("within a write buffer") << 64 << 4096;
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(int, limit);
        QFETCH(int, size);
        QTemporaryDir folder;
        const QString path = folder.filePath("data");
        // Uses the shared mode instead of the private default, so a file recreated with default
        // options would show up in the mode check below.
        AtomicFile::write(path, "old", {.mode = AtomicFile::sharedMode});

        {
            // The block confines the limit to the failing write; the checks after it run without
            // one. In the first row 1048576 bytes meet a limit of 4096, in the second 4096 bytes
            // meet a limit of 64.
            const FileSizeLimit fileSizeLimit{rlim_t(limit)};
            QVERIFY_THROWS_EXCEPTION(FileError, AtomicFile::write(path, QByteArray(size, 'n')));
        }

        QCOMPARE(AtomicFile::read(path), QByteArray("old"));
        QCOMPARE(fileModeOf(path), AtomicFile::sharedMode);
        // Listing hidden entries too means that a leftover temporary file is noticed even if its
        // name starts with a dot.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"data"});
    }

    void writingOverAFolderFailsAndKeepsIt()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("taken");
        // The subfolder gives the folder content, so its survival shows that the folder was
        // neither replaced nor emptied.
        QVERIFY(QDir().mkpath(path + "/inside"));

        QVERIFY_THROWS_EXCEPTION(FileError, AtomicFile::write(path, "x"));
        QVERIFY(QFileInfo(path + "/inside").isDir());
    }

    void symbolicLinksAreRefusedAndKept_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file outside") << true;
        QTest::newRow("dangling link") << false;
    }

    void symbolicLinksAreRefusedAndKept()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir folder;
        QTemporaryDir outside;
        const QString target = outside.filePath("target");
        if (targetExists)
            writeRaw(target, "outside", QFile::Permissions(0x6600));
        const QString path = folder.filePath("settings.json");
        QVERIFY(QFile::link(target, path));

        try {
            AtomicFile::write(path, "new");
            QFAIL("a write through a symbolic link succeeded");
        } catch (const FileError &error) {
            QCOMPARE(error.errorNumber(), ELOOP);
        }

        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFile::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(AtomicFile::read(target), QByteArray("outside"));
        // Counts entries beside the target as well: with a dangling link the outside folder must
        // stay empty, which shows that the write neither created the target nor left a temporary
        // file there.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 targetExists ? 1 : 0);
    }

    void readerSeesOldOrNewContentNeverAMixture()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("shared");
        // The two contents differ in both letter and length, so a truncated, partly written or
        // blended file equals neither of them.
        const QByteArray first(256 * 1024, 'a');
        const QByteArray second(128 * 1024, 'b');
        AtomicFile::write(path, first);

        std::atomic<bool> done = false;
        std::thread writer([&] {
            // Even rounds write the second content and odd rounds the first. Round 0 therefore
            // already changes the file, and round 39 ends on the first content again.
            for (int round = 0; round < 40; ++round)
                AtomicFile::write(path, round % 2 ? first : second);
            done = true;
        });
        // Mixtures are counted and compared after join() because a failing QCOMPARE returns from
        // the slot, and destroying a thread that is still joinable terminates the program.
        int mixtures = 0;
        while (!done) {
            const QByteArray seen = AtomicFile::read(path);
            mixtures += seen != first && seen != second;
        }
        writer.join();
        QCOMPARE(mixtures, 0);
    }

    void failuresAreToldInChinese_data()
    {
        // Qt 6 registers the column's type itself: a Q_DECLARE_METATYPE after this use would
        // be a specialization after instantiation.
        QTest::addColumn<std::function<void(const QString &)>>("failingStep");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("path");
        // Each lambda is wrapped in std::function explicitly, since the type streamed into a row
        // must match the type of its column.
        QTest::newRow("read of a missing file")
            << std::function<void(const QString &)>([](const QString &path) { AtomicFile::read(path); })
            << QStringLiteral("找不到该文件或文件夹。") << QStringLiteral("missing");
        QTest::newRow("read of a folder")
            << std::function<void(const QString &)>([](const QString &path) { AtomicFile::read(path); })
            << QStringLiteral("该位置是文件夹，不是文件。") << QStringLiteral("folder");
        QTest::newRow("write into a missing folder")
            << std::function<void(const QString &)>([](const QString &path) { AtomicFile::write(path, "x"); })
            << QStringLiteral("找不到该文件或文件夹。") << QStringLiteral("missing/data");
        QTest::newRow("write beyond the file size limit")
            << std::function<void(const QString &)>([](const QString &path) {
                   // The limit lives inside the step, so it is lifted while the exception unwinds,
                   // before the caller examines the message.
                   const FileSizeLimit fileSizeLimit{rlim_t(64)};
                   AtomicFile::write(path, QByteArray(4096, 'n'));
               })
            << QStringLiteral("磁盘空间不足，文件未能写入。") << QStringLiteral("data");
    }

    void failuresAreToldInChinese()
    {
        QFETCH(std::function<void(const QString &)>, failingStep);
        QFETCH(QString, sentence);
        QFETCH(QString, path);
        QTemporaryDir folder;
        // Created for every row, though just the row that reads "folder" needs it; the other paths
        // do not collide with it.
        QDir(folder.path()).mkdir("folder");
        try {
            failingStep(folder.filePath(path));
            QFAIL("the step did not fail");
        } catch (const FileError &error) {
            // The sentence, then the path and the error number; the English stays in detail().
            QVERIFY2(error.message().startsWith(sentence + QStringLiteral("（") + folder.filePath(path)),
                     qPrintable(error.message()));
            // For the missing file, where the error number is ENOENT (2 on Linux), the message has
            // to end in "，错误 2）".
            QVERIFY2(error.message().endsWith(QStringLiteral("，错误 %1）").arg(error.errorNumber())),
                     qPrintable(error.message()));
            QVERIFY(!error.message().contains(QStringLiteral("Cannot")));
            QVERIFY(error.detail().contains(folder.filePath(path)));
        }
    }

    void readReportsWhyItFailed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("errorNumber");
        QTest::newRow("missing file") << "missing" << ENOENT;
        // A plain read-only open() of a folder succeeds on Linux, unlike that of a missing file,
        // so this row covers a different way of failing.
        QTest::newRow("folder") << "folder" << EISDIR;
    }

    void readReportsWhyItFailed()
    {
        QFETCH(QString, name);
        QFETCH(int, errorNumber);
        QTemporaryDir folder;
        QDir(folder.path()).mkdir("folder");
        const QString path = folder.filePath(name);
        try {
            AtomicFile::read(path);
            QFAIL("read did not fail");
        } catch (const FileError &error) {
            QCOMPARE(error.errorNumber(), errorNumber);
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
    }
};

KIVORA_REGISTER_TEST(AtomicFileTest)
#include "AtomicFileTest.moc"
