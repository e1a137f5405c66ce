#include "KivoraPlatform/SystemInfo/ProcessState.h"
#include "tests/support/TestRegistry.h"

#include <QCoreApplication>
#include <QTest>

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kivora;

namespace {

int releaseFd = -1;

void *waitForRelease(void *)
{
    char byte = 0;
    (void)::read(releaseFd, &byte, 1);
    return nullptr;
}

/// A child whose main thread returns while a second thread waits for `channel` to close: the state a
/// killed program passes through when its main thread ends before the others.
pid_t childWithALingeringThread(const int channel[2])
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    ::close(channel[1]);
    releaseFd = channel[0];
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, waitForRelease, nullptr) != 0)
        ::_exit(1);
    // Ends this thread alone, without unwinding the frames forked from the test.
    ::syscall(SYS_exit, 0);
    ::_exit(1);
}

} // namespace

class ProcessStateTest : public QObject {
    Q_OBJECT

private slots:
    void aRunningProcessHasNotEnded()
    {
        QVERIFY(!ProcessState::hasEnded(QCoreApplication::applicationPid()));
        QVERIFY(ProcessState::hasEnded(0));
    }

    // The files of a process stay open until its last thread ends, zombie main thread or not.
    void aZombieMainThreadWithAThreadLeftHasNotEnded()
    {
        int channel[2];
        QCOMPARE(::pipe(channel), 0);
        const pid_t child = childWithALingeringThread(channel);
        QVERIFY(child > 0);
        ::close(channel[0]);
        QTRY_COMPARE(ProcessState::of(child).value_or('?'), 'Z');
        QTest::qWait(100);
        QVERIFY(!ProcessState::hasEnded(child));

        ::close(channel[1]);
        QTRY_VERIFY(ProcessState::hasEnded(child));
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QVERIFY(ProcessState::hasEnded(child));
    }
};

KIVORA_REGISTER_TEST(ProcessStateTest)
#include "ProcessStateTest.moc"
