/*
 * Runs a PulseAudio server as a child process and points this process at it through environment
 * variables. The constructor works in a fixed order: private folders, server, socket, environment,
 * default devices; the first step that fails stores its reason and returns, leaving `m_ready`
 * false. Pouring writes a generated tone into the server's named pipe from a background thread,
 * one pour at a time. Reading a finished audio file with ffprobe is independent of the server.
 */
#include "tests/Kivora/Chat/SineMicrophone.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMediaDevices>
#include <QThread>

#include <cmath>
#include <csignal>
#include <sys/prctl.h>

namespace kivora::test {

namespace {

// Used both to name the pipe source when the server starts and to find it among Qt's inputs, so
// the two places must agree.
constexpr char pouredSource[] = "poured_microphone";
const QString pouredFifo = QStringLiteral("poured.fifo");

} // namespace

SineMicrophone::SineMicrophone()
{
    const QString socket = m_folder.filePath(QStringLiteral("native"));
    QDir(m_folder.path()).mkpath(QStringLiteral("runtime"));
    // A runtime folder has to belong to its user alone, with access for nobody else.
    QFile::setPermissions(m_folder.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // This copy goes to the server and to pactl. The test process keeps its own HOME and XDG
    // folders.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_folder.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // A test process that dies takes its sound server with it.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // `-n` skips the default startup script, so just the modules listed here are loaded.
    // `--daemonize=no` keeps the server as the direct child that `m_server` can stop, and the
    // negative idle time keeps it running without clients. The socket module comes last, so the
    // devices are loaded by the time the socket appears.
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm"),
                    QStringLiteral("--load=module-null-sink sink_name=speakers"),
                    QStringLiteral("--load=module-sine-source source_name=microphone rate=24000 frequency=440"),
                    QStringLiteral("--load=module-pipe-source source_name=") + QLatin1String(pouredSource)
                        + QStringLiteral(" format=s16le rate=24000 channels=1 file=") + m_folder.filePath(pouredFifo),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    if (!m_server.waitForStarted(10000)) {
        m_failure = QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
        return;
    }
    // A started process does not yet accept clients; the socket file shows that its modules are
    // loaded.
    const QDeadlineTimer deadline(15000);
    while (!QFile::exists(socket) && !deadline.hasExpired() && m_server.state() == QProcess::Running)
        QThread::msleep(20);
    // The loop can also end by timeout or because the server stopped, so the socket is checked
    // once more.
    if (!QFile::exists(socket)) {
        m_failure = QStringLiteral("pulseaudio gave no socket: ") + QString::fromLocal8Bit(m_server.readAll());
        return;
    }
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket).toLocal8Bit());
    // Without a runtime folder of its own, a sound client of this process makes one in /tmp.
    qputenv("PULSE_RUNTIME_PATH", m_folder.filePath(QStringLiteral("client-runtime")).toLocal8Bit());
    QProcess control;
    control.setProcessEnvironment(environment);
    // The server has several sources, among them the poured one, so the defaults are named
    // explicitly.
    for (const auto &arguments : {QStringList{"set-default-source", "microphone"}, QStringList{"set-default-sink", "speakers"}}) {
        QProcessEnvironment withServer = environment;
        // `environment` was copied before PULSE_SERVER was set for this process, so pactl needs
        // the address added.
        withServer.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
        control.setProcessEnvironment(withServer);
        control.start(QStringLiteral("pactl"), arguments);
        if (!control.waitForFinished(10000) || control.exitCode() != 0) {
            m_failure = QStringLiteral("pactl failed: ") + QString::fromLocal8Bit(control.readAllStandardError());
            return;
        }
    }
    m_ready = true;
}

SineMicrophone::~SineMicrophone()
{
    // Joined while the server still runs, because the writing thread needs a reader at the other
    // end of the pipe. Destroying a joinable `std::thread` would also end the program.
    waitForPour();
    qunsetenv("PULSE_SERVER");
    qunsetenv("PULSE_RUNTIME_PATH");
    // Asks first, then kills after five seconds. `m_folder` is the first member declared, so it is
    // removed after the server is gone.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

QAudioDevice SineMicrophone::pouredMicrophone()
{
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        // For PulseAudio, Qt uses the source's name as the device id.
        if (device.id() == pouredSource)
            return device;
    }
    return {};
}

void SineMicrophone::pour(double seconds)
{
    // Assigning to a thread that is still joinable would end the program; waiting also keeps two
    // tones from mixing in the pipe.
    waitForPour();
    // A quiet 440 Hz tone, 16-bit little-endian samples.
    QByteArray samples(qsizetype(seconds * 24000) * 2, Qt::Uninitialized);
    for (qsizetype index = 0; index < samples.size() / 2; ++index) {
        // The rate must match the pipe source's 24000. Sample 0 is 0; sample 1 is 3000 ×
        // sin(0.1152) ≈ 344.8, cut to 344.
        const auto value = qint16(3000 * std::sin(2 * M_PI * 440 * double(index) / 24000));
        // Low byte first, as s16le asks: 344 is 0x0158 and becomes 0x58, 0x01.
        samples[index * 2] = char(value & 0xff);
        samples[index * 2 + 1] = char((value >> 8) & 0xff);
    }
    // The server holds the pipe open for reading, so opening it never blocks; writing
    // blocks only while the server has not read the samples yet.
    m_pouring = std::thread([path = m_folder.filePath(pouredFifo), samples] {
        // The thread has its own copies of the path and the samples and touches no member of the
        // object.
        QFile pipe(path);
        if (pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            pipe.write(samples);
    });
}

void SineMicrophone::waitForPour()
{
    // False before the first pour and after a join, so repeated calls do no harm.
    if (m_pouring.joinable())
        m_pouring.join();
}

QJsonObject probedAudio(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                                            QStringLiteral("json"), QStringLiteral("-show_streams"),
                                            QStringLiteral("-show_format"), path});
    probe.waitForFinished(30000);
    // If ffprobe prints no valid JSON, each lookup here yields an empty value and the caller gets
    // an empty object.
    const QJsonObject answer = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    QJsonObject stream = answer.value(QStringLiteral("streams")).toArray().first().toObject();
    const QJsonObject format = answer.value(QStringLiteral("format")).toObject();
    stream.insert(QStringLiteral("format_name"), format.value(QStringLiteral("format_name")));
    // Replaces the stream's own duration if it has one. ffprobe gives it as a string, so callers
    // convert it.
    stream.insert(QStringLiteral("duration"), format.value(QStringLiteral("duration")));
    return stream;
}

} // namespace kivora::test
