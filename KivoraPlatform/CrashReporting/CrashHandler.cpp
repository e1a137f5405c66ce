/*
 * Writes a plain text report when the process receives a fatal signal. install prepares the paths,
 * the unwinder and the alternate stack before it registers the handler, so the handler works from
 * static buffers, its own stack and plain system calls. At a crash, handleFatalSignal writes one
 * report and raises the signal again, so the process still dies by it. The report holds key and
 * value lines, then the memory map up to the end of the file.
 */
#include "KivoraPlatform/CrashReporting/CrashHandler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kivora::CrashHandler {

namespace {

constexpr std::array fatalSignals{SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
constexpr int maximumFrames = 128;
constexpr size_t pathCapacity = 4096;

// Prepared at install; the handler reads them only.
struct sigaction previousActions[fatalSignals.size()];
char reportPath[pathCapacity];
char executablePath[pathCapacity];
volatile sig_atomic_t installed = 0;
// Set at the first fatal signal and not cleared, so a process writes at most one report.
volatile sig_atomic_t handling = 0;
char *alternateStack = nullptr;

void writeAll(int fd, const char *data, size_t size)
{
    // write may take only part of the data or be interrupted, so it loops; another error drops the
    // rest, as a crashing process has nowhere to report it.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= size_t(written);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, strlen(text));
}

void writeNumber(int fd, unsigned long long value, unsigned base)
{
    char digits[32];
    size_t length = 0;
    do {
        // Digits come lowest first, so they fill the buffer from its end: 255 in base 16 puts "ff"
        // in the last two places. The do loop makes 0 print as "0".
        digits[sizeof digits - 1 - length++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && length < sizeof digits);
    writeAll(fd, digits + sizeof digits - length, length);
}

void writeLine(int fd, const char *key, unsigned long long value, unsigned base = 10)
{
    writeText(fd, key);
    // Gives lines such as "signal 11" and, in base 16, "frame 0xff".
    writeText(fd, base == 16 ? " 0x" : " ");
    writeNumber(fd, value, base);
    writeText(fd, "\n");
}

void copyFile(int fd, const char *path)
{
    const int source = ::open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(source, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        writeAll(fd, buffer, size_t(count));
    }
    ::close(source);
}

void writeReport(int signal)
{
    // O_EXCL makes an existing file fail the open, so an earlier report is not overwritten;
    // without a file the handler still goes on to end the process.
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    writeText(fd, "kivora-crash 1\n");
    writeLine(fd, "signal", unsigned(signal));
    writeLine(fd, "thread", (unsigned long long)(syscall(SYS_gettid)));
    writeLine(fd, "time", (unsigned long long)(now.tv_sec));
    writeText(fd, "executable ");
    writeText(fd, executablePath);
    writeText(fd, "\n");
    void *frames[maximumFrames];
    const int count = backtrace(frames, maximumFrames);
    for (int i = 0; i < count; ++i)
        writeLine(fd, "frame", reinterpret_cast<unsigned long long>(frames[i]), 16);
    // The map shows where each module was loaded, which the raw frame addresses need to be traced
    // to a file. It comes last because it has no end mark.
    writeText(fd, "maps\n");
    copyFile(fd, "/proc/self/maps");
    ::close(fd);
}

void handleFatalSignal(int signal, siginfo_t *, void *)
{
    // The signal mask is empty, so a different fatal signal raised while the report is being
    // written enters here again; it skips the report and goes straight to ending the process.
    if (!handling) {
        handling = 1;
        writeReport(signal);
    }
    // The disposition was reset on entry (SA_RESETHAND); the pending signal ends the process
    // with its default action once the handler returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

bool copyInto(char (&target)[pathCapacity], const QString &text)
{
    const QByteArray bytes = QFile::encodeName(text);
    // Room is kept for the terminating zero, which the copy below includes: 4095 bytes fit, 4096
    // do not.
    if (size_t(bytes.size()) >= pathCapacity)
        return false;
    memcpy(target, bytes.constData(), size_t(bytes.size()) + 1);
    return true;
}

void prepareAlternateStack()
{
    // The kernel keeps using this memory after uninstall, so it is not freed, and a later install
    // reuses it.
    if (alternateStack)
        return;
    // Large enough for the handler even when the crash was a stack overflow.
    const size_t size = 64 * 1024;
    alternateStack = new char[size];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = size;
    sigaltstack(&stack, nullptr);
}

} // namespace

bool install(const QString &directory)
{
    // Process id and milliseconds together keep the names of different runs apart.
    const QString name = QStringLiteral("/%1-%2").arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch());
    if (!copyInto(reportPath, directory + name + QLatin1String(reportSuffix))
        || !copyInto(executablePath, QCoreApplication::applicationFilePath()))
        return false;
    // The first backtrace() loads the unwinder, which must not happen inside the handler.
    void *warmUp[1];
    backtrace(warmUp, 1);
    prepareAlternateStack();
    // A repeated install has already renewed the paths. Registering again would save this handler
    // as its own previous action, and uninstall could no longer restore the original ones.
    if (installed)
        return true;
    struct sigaction action{};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < fatalSignals.size(); ++i)
        sigaction(fatalSignals[i], &action, &previousActions[i]);
    installed = 1;
    return true;
}

void uninstall()
{
    if (!installed)
        return;
    // Puts back the actions saved by install, whether default or another handler.
    for (size_t i = 0; i < fatalSignals.size(); ++i)
        sigaction(fatalSignals[i], &previousActions[i], nullptr);
    installed = 0;
}

bool isInstalled()
{
    return installed;
}

} // namespace kivora::CrashHandler
