/*
 * Checks that a FileLock shuts out a second holder, in this process or in another one, and gives
 * the file up when its last owner goes. Rivals in this process are further tryLock() and lock()
 * calls; rivals outside are flock(1) children, which either probe once or hold the lock until told
 * to stop. init() gives each test function and data row an empty folder, so no lock file carries
 * over. A held lock shows as an empty result of tryLock(), while a path that can't serve as a lock
 * file throws FileError.
 */
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/FileLock.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivora;
using kivora::test::fileModeOf;
using namespace std::chrono_literals;

namespace {

// Runs Debian's flock(1) on `path` without waiting; true when it got the lock.
bool otherProcessCanLock(const QString &path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable("flock"), {"-n", path, "true"});
    // A child that hangs ends the whole run here: counting it as refused would let the tests that
    // expect a refusal pass for the wrong reason.
    if (!process.waitForFinished(10000))
        qFatal("flock(1) did not finish");
    // flock(1) runs true once it has the lock and so exits with 0; a refused -n attempt exits with
    // a nonzero code.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A child process that holds the lock on `path` until its standard input is closed.
class OtherHolder {
public:
    explicit OtherHolder(const QString &path)
    {
        // The shell runs only after flock(1) has the lock, so its word "locked" is the proof that
        // the lock is held. cat then keeps the child alive until its input ends.
        m_process.start(QStandardPaths::findExecutable("flock"), {path, "sh", "-c", "echo locked; exec cat"});
        while (!m_process.readAllStandardOutput().contains("locked") && m_process.waitForReadyRead(10000)) {
        }
    }
    // Returns after the child has exited, or after ten seconds, so that a lock attempt that
    // follows doesn't race with it. The destructor calls this again after an explicit release,
    // when no child is left to wait for.
    void release()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    ~OtherHolder() { release(); }

private:
    QProcess m_process;
};

class FileLockTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!QStandardPaths::findExecutable("flock").isEmpty(), "flock(1) is missing"); }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_path = m_folder->filePath("instance.lock");
    }

    void createsThePrivateLockFile()
    {
        auto lock = FileLock::tryLock(m_path);
        QVERIFY(lock);
        QCOMPARE(fileModeOf(m_path), 0600u);
        QCOMPARE(lock->path(), QFileInfo(m_path).canonicalFilePath());
    }

    void secondOpenerInThisProcessIsRefused_data()
    {
        QTest::addColumn<QString>("secondPath");
        // The paths are relative to the test folder and all lead to the file that m_path names, so
        // a claim compared by its raw text would miss the last two.
        QTest::newRow("same path") << "instance.lock";
        QTest::newRow("dot segments") << "./sub/../instance.lock";
        QTest::newRow("through a linked folder") << "linked/instance.lock";
    }

    void secondOpenerInThisProcessIsRefused()
    {
        QFETCH(QString, secondPath);
        // The folder sub has to exist for sub/.. to resolve, and linked points back at the test
        // folder itself.
        QDir(m_folder->path()).mkdir("sub");
        QVERIFY(QFile::link(m_folder->path(), m_folder->filePath("linked")));

        auto first = FileLock::tryLock(m_path);
        QVERIFY(first);
        QVERIFY(!FileLock::tryLock(m_folder->filePath(secondPath)));
    }

    void flockRefusesAnotherDescriptionOfThisProcess()
    {
        // The kernel's own exclusion between two opens of one process, which the registry backs.
        auto lock = FileLock::tryLock(m_path);
        QVERIFY(lock);
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // flock() locks belong to the open file description, not to the process, so this separate
        // open conflicts with the one inside the FileLock.
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);
        QCOMPARE(errno, EWOULDBLOCK);
        ::close(fd);
    }

    void registryRefusesWhereFlockWouldNot()
    {
        // A lock file replaced under a holder is a new inode that flock alone would hand out again.
        auto lock = FileLock::tryLock(m_path);
        QVERIFY(lock);
        QVERIFY(QFile::remove(m_path));
        QVERIFY(!FileLock::tryLock(m_path));
        // The claim on the path must end with its holder, although the file it had locked was
        // deleted.
        lock.reset();
        QVERIFY(FileLock::tryLock(m_path));
    }

    void anotherProcessIsRefusedUntilRelease()
    {
        {
            auto lock = FileLock::tryLock(m_path);
            QVERIFY(lock);
            QVERIFY(!otherProcessCanLock(m_path));
        }
        QVERIFY(otherProcessCanLock(m_path));
    }

    void refusedWhileAnotherProcessHoldsIt()
    {
        OtherHolder holder(m_path);
        QVERIFY(!FileLock::tryLock(m_path));
        holder.release();
        QVERIFY(FileLock::tryLock(m_path));
    }

    void releasedOnDestructionOnlyByTheLastOwner()
    {
        std::optional<FileLock> moved;
        {
            auto lock = FileLock::tryLock(m_path);
            QVERIFY(lock);
            // The moved-from lock is destroyed at the end of the block and must leave both the
            // flock and the claim in this process to its successor.
            moved.emplace(std::move(*lock));
        }
        QVERIFY(!FileLock::tryLock(m_path));
        QVERIFY(!otherProcessCanLock(m_path));
        moved.reset();
        QVERIFY(FileLock::tryLock(m_path));
    }

    void blockingLockWaitsForAHolderInThisProcess()
    {
        std::optional<FileLock> held = FileLock::tryLock(m_path);
        QVERIFY(held);
        verifyLockWaitsUntil([&] { held.reset(); });
    }

    void blockingLockWaitsForAnotherProcess()
    {
        OtherHolder holder(m_path);
        verifyLockWaitsUntil([&] { holder.release(); });
    }

    void refusesToFollowASymbolicLink()
    {
        const QString target = m_folder->filePath("target");
        QFile(target).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(target, m_path));

        for (bool blocking : {false, true}) {
            try {
                blocking ? (void)FileLock::lock(m_path) : (void)FileLock::tryLock(m_path);
                QFAIL("a lock was taken through a symbolic link");
            } catch (const FileError &error) {
                QCOMPARE(error.errorNumber(), ELOOP);
            }
        }
        // Shows that neither attempt left a lock on the file behind the link.
        QVERIFY(otherProcessCanLock(target));
        // The refused attempts claimed nothing: a regular file in the link's place can be locked.
        QVERIFY(QFile::remove(m_path));
        QVERIFY(FileLock::tryLock(m_path));
    }

    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("missing folder") << "missing";
    }

    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QString path = m_path;
        if (kind == "folder")
            QDir().mkdir(path);
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            path = m_folder->filePath("missing/instance.lock");

        // These paths must throw and not give the empty result that means someone else holds the
        // lock. The fifo has no peer, so an open that waits for one would hang the test.
        QVERIFY_THROWS_EXCEPTION(FileError, FileLock::tryLock(path));
        // A failed attempt leaves nothing claimed in this process.
        if (kind == "missing")
            QVERIFY(!QFile::exists(path));
        else
            QVERIFY_THROWS_EXCEPTION(FileError, FileLock::tryLock(path));
    }

private:
    // Starts a blocking lock() on another thread, checks that it is still waiting a while
    // later, calls `release` and checks that the lock was then taken.
    void verifyLockWaitsUntil(const std::function<void()> &release)
    {
        std::atomic<bool> acquired = false;
        std::thread waiter([&] {
            FileLock lock = FileLock::lock(m_path);
            acquired = true;
        });
        std::this_thread::sleep_for(200ms);
        // Read before release() runs, since afterwards the waiter may take the lock at any moment.
        // A thread that starts late leaves the flag false, so a slow machine can't fail the check.
        const bool acquiredWhileHeld = acquired;
        release();
        waiter.join();
        // The checks wait until after join(), because QVERIFY returns on failure and destroying a
        // thread that is still joinable ends the program.
        QVERIFY(!acquiredWhileHeld);
        QVERIFY(acquired);
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

} // namespace

KIVORA_REGISTER_TEST(FileLockTest)
#include "FileLockTest.moc"
