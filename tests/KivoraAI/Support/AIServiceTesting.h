#pragma once

#include "KivoraAI/Records/AIConnection.h"
#include "KivoraAI/Service/AIHttpExchange.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <functional>
#include <memory>

namespace kivora::test {

/// What a task gave: its value or what it threw.
template <class T>
struct AwaitedOutcome {
    std::optional<T> value;
    std::exception_ptr failure;
};

template <class T>
QCoro::Task<AwaitedOutcome<T>> awaitedOutcome(QCoro::Task<T> task)
{
    AwaitedOutcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

/// The value of `task`, run in a nested event loop; rethrows what it threw. (QCoro's own
/// waitFor never returns when the task throws.)
template <class T>
T awaited(QCoro::Task<T> task)
{
    AwaitedOutcome<T> outcome = QCoro::waitFor(awaitedOutcome(std::move(task)));
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    return std::move(*outcome.value);
}

/// The message of what `task` threw when awaited, empty when it succeeded.
template <class T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        awaited(std::move(task));
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
    return QString();
}

/// A transport that keeps each request and answers with `answer`, without any network.
struct RecordingTransport {
    std::shared_ptr<QList<AIHttpRequest>> requests = std::make_shared<QList<AIHttpRequest>>();
    std::shared_ptr<AIHttpAnswer> answer = std::make_shared<AIHttpAnswer>(AIHttpAnswer{200, "{}"});

    AITransport transport() const
    {
        return [requests = requests, answer = answer](AIHttpRequest request) -> QCoro::Task<AIHttpAnswer> {
            requests->append(request);
            // A copy: QCoro moves from what co_return names, and the answer serves every request.
            AIHttpAnswer given = *answer;
            co_return given;
        };
    }
};

/// A chat or messages connection at `address` with model "stub-model".
inline AIConnection testConnection(const QString &address, ProviderFormat format)
{
    AIConnection connection = AIConnection::fromPreset(ProviderPreset::custom);
    connection.name = QStringLiteral("stub");
    connection.address = address;
    connection.format = format;
    connection.model = QStringLiteral("stub-model");
    return connection;
}

} // namespace kivora::test
