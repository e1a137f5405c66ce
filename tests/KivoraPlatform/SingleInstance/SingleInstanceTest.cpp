#include "KivoraPlatform/Files/FileLock.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/SingleInstance/InstanceMessage.h"
#include "KivoraPlatform/SingleInstance/SingleInstance.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kivora;

namespace {

using namespace std::chrono_literals;

struct HelperRun {
    int exitCode = -1;
    QString output;
};

// Runs a second start in its own process while this one keeps serving its events.
HelperRun runSecondStart(const QString &serverPath, const QStringList &arguments)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(QStringLiteral(KIVORA_SINGLE_INSTANCE_HELPER), QStringList{serverPath} + arguments);
    if (!helper.waitForStarted(5000))
        return {-1, helper.errorString()};
    QDeadlineTimer deadline(10s);
    while (helper.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    if (helper.state() != QProcess::NotRunning) {
        helper.kill();
        helper.waitForFinished();
        return {-1, QStringLiteral("timed out")};
    }
    return {helper.exitCode(), QString::fromLocal8Bit(helper.readAll())};
}

// Leaves a socket file nobody listens on, as a crashed instance does.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

QByteArray header(quint32 payloadSize)
{
    QByteArray bytes(InstanceMessage::headerSize, Qt::Uninitialized);
    qToBigEndian(payloadSize, bytes.data());
    return bytes;
}

// Sends raw bytes as another start would and tells whether the message was acknowledged.
bool sendRaw(const QString &serverPath, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(bytes);
    QDeadlineTimer deadline(5s);
    while (socket.state() == QLocalSocket::ConnectedState && socket.bytesAvailable() == 0 && !deadline.hasExpired())
        QTest::qWait(10);
    return socket.read(1) == QByteArray(1, InstanceMessage::acknowledgement);
}

// In a child process running as `uid`, connects and sends a valid message; the exit status
// says whether it was acknowledged (0), the connection closed unanswered (1) or it failed (2).
int sendAsUser(const QString &serverPath, uid_t uid)
{
    const QByteArray path = QFile::encodeName(serverPath);
    const QByteArray message = InstanceMessage::frame({QStringLiteral("https://example.org/")});
    const pid_t child = ::fork();
    if (child == 0) {
        // Only plain system calls after fork.
        if (::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        ::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(2);
        timeval wait {3, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (::write(fd, message.constData(), size_t(message.size())) != message.size())
            ::_exit(1);
        char answer = 0;
        const ssize_t got = ::read(fd, &answer, 1);
        ::_exit(got == 1 && answer == InstanceMessage::acknowledgement ? 0 : got == 1 ? 2 : 1);
    }
    int status = 0;
    QDeadlineTimer deadline(10s);
    while (::waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired())
        QTest::qWait(10);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondStartHandsItsArgumentsToTheRunningOne_data();
    void secondStartHandsItsArgumentsToTheRunningOne();
    void socketIsOwnerOnlyAndGoneAfterTheInstanceEnds();
    void staleSocketIsTakenOver();
    void oversizedMessageIsDropped();
    void malformedMessageIsDropped_data();
    void malformedMessageIsDropped();
    void connectionFromAnotherUserIsRefused();
    void startFailsWhenTheRunningInstanceDoesNotAnswer();
    void defaultServerIsPrivateToTheUser();

private:
    QString serverPath() const { return m_folder->filePath(QStringLiteral("instance")); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void SingleInstanceTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void SingleInstanceTest::cleanup()
{
    m_folder.reset();
    AppPaths::configure(false);
}

void SingleInstanceTest::secondStartHandsItsArgumentsToTheRunningOne_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no arguments (reopen)") << QStringList{};
    QTest::newRow("a link") << QStringList{QStringLiteral("kivora://reading/works/7?page=3")};
    QTest::newRow("several, with spaces, empty and non-Latin")
        << QStringList{QStringLiteral("https://example.org/a b"), QString(), QStringLiteral("汉字 ✓")};
}

void SingleInstanceTest::secondStartHandsItsArgumentsToTheRunningOne()
{
    QFETCH(QStringList, arguments);
    SingleInstance running(serverPath());
    QCOMPARE(running.start({}), SingleInstance::StartResult::Listening);
    QSignalSpy activation(&running, &SingleInstance::activationRequested);

    const HelperRun second = runSecondStart(serverPath(), arguments);
    QVERIFY2(second.exitCode == 0, qPrintable(second.output));
    QTRY_COMPARE(activation.count(), 1);
    QCOMPARE(activation.first().first().toStringList(), arguments);
}

void SingleInstanceTest::socketIsOwnerOnlyAndGoneAfterTheInstanceEnds()
{
    {
        SingleInstance running(serverPath());
        QCOMPARE(running.start({}), SingleInstance::StartResult::Listening);
        QVERIFY(QFileInfo(serverPath()).exists());
        QCOMPARE(kivora::test::fileModeOf(serverPath()), 0600u);
    }
    QVERIFY(!QFileInfo::exists(serverPath()));
    // The next start becomes the running instance.
    const HelperRun next = runSecondStart(serverPath(), {});
    QCOMPARE(next.exitCode, 3);
}

void SingleInstanceTest::staleSocketIsTakenOver()
{
    QVERIFY(leaveStaleSocket(serverPath()));
    SingleInstance running(serverPath());
    QCOMPARE(running.start({}), SingleInstance::StartResult::Listening);
    QSignalSpy activation(&running, &SingleInstance::activationRequested);

    const HelperRun second = runSecondStart(serverPath(), {QStringLiteral("after-crash")});
    QVERIFY2(second.exitCode == 0, qPrintable(second.output));
    QTRY_COMPARE(activation.count(), 1);
}

void SingleInstanceTest::oversizedMessageIsDropped()
{
    SingleInstance running(serverPath());
    QCOMPARE(running.start({}), SingleInstance::StartResult::Listening);
    QSignalSpy activation(&running, &SingleInstance::activationRequested);

    const QByteArray oversized = "[\"" + QByteArray(InstanceMessage::maximumPayloadSize, 'a') + "\"]";
    QVERIFY(!sendRaw(serverPath(), header(quint32(oversized.size())) + oversized));
    QVERIFY(!sendRaw(serverPath(), header(0xFFFFFFFFu)));
    // The instance goes on serving well-formed messages.
    QVERIFY(sendRaw(serverPath(), InstanceMessage::frame({QStringLiteral("next")})));
    QTRY_COMPARE(activation.count(), 1);
    QCOMPARE(activation.first().first().toStringList(), QStringList{QStringLiteral("next")});
}

void SingleInstanceTest::malformedMessageIsDropped_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("kivora://x");
    QTest::newRow("an object") << QByteArray(R"({"url":"kivora://x"})");
    QTest::newRow("not only texts") << QByteArray(R"(["kivora://x", 7])");
}

void SingleInstanceTest::malformedMessageIsDropped()
{
    QFETCH(QByteArray, payload);
    SingleInstance running(serverPath());
    QCOMPARE(running.start({}), SingleInstance::StartResult::Listening);
    QSignalSpy activation(&running, &SingleInstance::activationRequested);

    QVERIFY(!sendRaw(serverPath(), header(quint32(payload.size())) + payload));
    QVERIFY(sendRaw(serverPath(), InstanceMessage::frame({})));
    QTRY_COMPARE(activation.count(), 1);
    QCOMPARE(activation.first().first().toStringList(), QStringList{});
}

void SingleInstanceTest::connectionFromAnotherUserIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("Acting as another user needs root");
    SingleInstance running(serverPath());
    QCOMPARE(running.start({}), SingleInstance::StartResult::Listening);
    QSignalSpy activation(&running, &SingleInstance::activationRequested);
    // Let the other user reach the socket, so only the peer check stands in its way.
    QVERIFY(::chmod(QFile::encodeName(m_folder->path()).constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(serverPath()).constData(), 0666) == 0);

    const uid_t nobody = 65534;
    QCOMPARE(sendAsUser(serverPath(), nobody), 1);
    QCOMPARE(sendAsUser(serverPath(), ::geteuid()), 0);
    QTRY_COMPARE(activation.count(), 1);
}

void SingleInstanceTest::startFailsWhenTheRunningInstanceDoesNotAnswer()
{
    // An instance holds the lock but never listens.
    const std::optional<FileLock> lock = FileLock::tryLock(serverPath() + QStringLiteral(".lock"));
    QVERIFY(lock);
    SingleInstance second(serverPath());
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(second.start({QStringLiteral("x")}, 300ms), SingleInstance::StartResult::Failed);
    QVERIFY(elapsed.elapsed() < 3000);
    QVERIFY(!second.errorString().isEmpty());
}

void SingleInstanceTest::defaultServerIsPrivateToTheUser()
{
    const QString uid = QString::number(::getuid());
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    QVERIFY(QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
    const QString normal = SingleInstance::defaultServerPath();
    qputenv("XDG_RUNTIME_DIR", previousRuntime);
    QCOMPARE(QFileInfo(normal).path(), m_folder->path());
    QVERIFY2(QFileInfo(normal).fileName().contains(uid), qPrintable(normal));

    AppPaths::configure(true);
    const QString isolated = SingleInstance::defaultServerPath();
    QCOMPARE(QFileInfo(isolated).path(), AppPaths::privateTempDir());
    QVERIFY(isolated != normal);
    QVERIFY2(QFileInfo(isolated).fileName().contains(uid), qPrintable(isolated));
}

KIVORA_REGISTER_TEST(SingleInstanceTest)
#include "SingleInstanceTest.moc"
