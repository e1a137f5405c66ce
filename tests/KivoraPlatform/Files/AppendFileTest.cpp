/*
 * Opens files through AppendFile and checks what the kernel then reports: mode, close-on-exec,
 * append position, refusal of anything but a regular file, and the append-only attribute.
 * AtomicFile prepares the starting content and reads the result back by path, independently of the
 * descriptor under test. Each slot works in its own QTemporaryDir, declared before the descriptor
 * so that the descriptor closes before the folder is removed.
 */
#include "KivoraPlatform/Files/AppendFile.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivora;
using kivora::test::fileModeOf;

namespace {

void writeAll(int fd, const QByteArray &bytes)
{
    QCOMPARE(::write(fd, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
}

// Reads the flags first and writes them back minus one bit, so other attributes of the file
// survive. Where the filesystem has no such flags the first ioctl fails and nothing is changed.
void clearAppendOnlyFlag(int fd)
{
    int attributes = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & FS_APPEND_FL)) {
        attributes &= ~FS_APPEND_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &attributes);
    }
}

} // namespace

class AppendFileTest : public QObject {
    Q_OBJECT

private slots:
    void createsAPrivateFileWithoutTheAttribute()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("activity.jsonl");
        FileDescriptor file = AppendFile::open(path);
        QCOMPARE(fileModeOf(path), 0600u);
        QVERIFY(::fcntl(file.get(), F_GETFD) & FD_CLOEXEC);
        QVERIFY(!AppendFile::hasAppendOnlyFlag(file.get()));
    }

    void writesAlwaysLandAtTheEnd()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("journal");
        AtomicFile::write(path, "first\n");
        FileDescriptor file = AppendFile::open(path);
        // Moves the offset to the start on purpose. A descriptor without append behaviour would
        // now overwrite: the 7 bytes of "second\n" would cover all 6 of "first\n".
        QCOMPARE(::lseek(file.get(), 0, SEEK_SET), off_t(0));
        writeAll(file.get(), "second\n");
        QCOMPARE(AtomicFile::read(path), QByteArray("first\nsecond\n"));
    }

    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("errorNumber");
        QTest::newRow("symbolic link") << "link" << ELOOP;
        QTest::newRow("folder") << "folder" << EISDIR;
        QTest::newRow("fifo without a reader") << "fifo" << ENXIO;
        // With a reader present, a non-blocking open for writing succeeds, so no system call
        // supplies an error. The refusal then rests on the file type and carries 0.
        QTest::newRow("fifo with a reader") << "read fifo" << 0;
    }

    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, errorNumber);
        QTemporaryDir folder;
        const QString path = folder.filePath("journal");
        const QString target = folder.filePath("target");
        AtomicFile::write(target, "kept");
        if (kind == "link")
            QVERIFY(QFile::link(target, path));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        FileDescriptor reader;
        // O_NONBLOCK lets this open return without waiting for a writer. The descriptor stays open
        // until the slot ends, so the fifo has its reader during AppendFile::open.
        if (kind == "read fifo")
            reader.reset(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

        try {
            AppendFile::open(path);
            QFAIL("opened something that is no regular file");
        } catch (const FileError &error) {
            QCOMPARE(error.errorNumber(), errorNumber);
        }
        QCOMPARE(AtomicFile::read(target), QByteArray("kept"));
    }

    void appendOnlyAttributeIsBestEffort()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("journal");
        FileDescriptor file = AppendFile::open(path);
        writeAll(file.get(), "line\n");

        const bool applied = AppendFile::setAppendOnlyFlag(file.get());
        QCOMPARE(AppendFile::hasAppendOnlyFlag(file.get()), applied);
        if (applied) {
            // Asking again where the attribute is already set succeeds without a change.
            QVERIFY(AppendFile::setAppendOnlyFlag(file.get()));
            QCOMPARE(::ftruncate(file.get(), 0), -1);
            // The kernel refuses to delete an append-only file, so the attribute must go before
            // QTemporaryDir cleans up.
            clearAppendOnlyFlag(file.get());
            QVERIFY(!AppendFile::hasAppendOnlyFlag(file.get()));
        } else {
            qInfo("The append-only attribute is not available here; the file stays usable.");
        }
        writeAll(file.get(), "more\n");
        QCOMPARE(AtomicFile::read(path), QByteArray("line\nmore\n"));
    }
};

KIVORA_REGISTER_TEST(AppendFileTest)
#include "AppendFileTest.moc"
