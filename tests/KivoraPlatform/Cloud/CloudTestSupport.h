#pragma once

#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QCoroTask>

#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QStringList>

#include <exception>
#include <memory>
#include <type_traits>
#include <optional>

namespace kivora::test {

/// A fresh account name of the form the settings make.
QString newCloudAccount();

/// Journal events as the family peer writes them ("<seconds since 1970>:<id>"), in the order
/// of the parents' archive: newest first, equal times by event id.
QStringList inArchiveOrder(QStringList events);

/// A fresh cloud folder and a container of a fresh account on it, with one zone made.
struct CloudFixture {
    std::unique_ptr<QTemporaryDir> folder;
    QString account;
    std::unique_ptr<CloudContainer> container;

    void open(const CloudZoneID &zone);
    void close();
    QString path() const { return folder->path(); }
};

/// Runs a cloud coroutine to its end while the event loop keeps turning, and gives its
/// result or throws its exception (QCoro 0.8's waitFor never returns from a failed task).
template <typename T>
T awaitCloud(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr failure;
    bool finished = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        loop.quit();
    };
    QCoro::Task<> running = runner();
    if (!finished)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

/// The CloudError a coroutine fails with; none when it does not fail.
template <typename T>
std::optional<CloudError> cloudFailure(QCoro::Task<T> &&task)
{
    try {
        awaitCloud(std::move(task));
    } catch (const CloudError &error) {
        return error;
    }
    return std::nullopt;
}

/// This process's environment with HOME and the XDG data, settings and cache folders under
/// `home`: a helper process of its own, whose settings and data no other side shares.
QProcessEnvironment homeEnvironment(const QString &home);

/// The helper program (another process on the same cloud folder) driven line by line.
class CloudHelperProcess {
public:
    CloudHelperProcess(const QString &folder, const QString &account);
    /// Another helper `program` of the same line protocol, started with `arguments` in
    /// `environment` (homeEnvironment: its own settings and data).
    CloudHelperProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    ~CloudHelperProcess();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    /// Sends a command and gives its answer (the next line that is not a push); empty on timeout.
    QString ask(const QString &command, int timeoutMilliseconds = 15000);
    void send(const QString &command);
    /// Waits until a line equal to `line` has arrived.
    bool waitForLine(const QString &line, int timeoutMilliseconds);
    /// Complete lines received so far, in order.
    QStringList lines();
    /// Waits for the process to end by itself: whether it ended in time, normally, with status 0.
    bool waitForCleanExit(int timeoutMilliseconds);
    /// Kills the process with SIGKILL and waits for it.
    void killHard();
    qint64 processId() const { return m_process.processId(); }

private:
    void readAvailable();

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    qsizetype m_consumed = 0;
};

} // namespace kivora::test
