#pragma once

#include "KivoraAI/Service/AIHttpExchange.h"

#include <QString>

#include <memory>

class QNetworkAccessManager;

namespace kivora {

/// The HTTP session of every AI request of a run: nothing kept on disk, no cookies stored
/// or sent, no cache, no stored credentials, and no redirect followed (the 3xx answer is
/// the answer, so a key only ever goes to the address its connection names). Each request
/// fails after its own time-out without a byte moving (90 s at the latest), at its
/// deadline however the bytes move (AINetworkFailure::pastDeadline), and with
/// PairingFailure `answerTooLargeText` once its answer passes `answerByteLimit`.
namespace AISession {

inline constexpr std::chrono::milliseconds sessionTimeout{90'000};
/// The most of an answer that is read: far above any real reply, which is a few KiB of
/// text; a larger answer is given up as soon as its size is known or passed.
inline constexpr qint64 answerByteLimit = 4 * 1024 * 1024;
inline const QString answerTooLargeText = QStringLiteral("AI 服务返回的内容过大，已停止读取。请检查服务地址和模型。");

/// A manager set up as above; lives on the thread that makes it.
std::shared_ptr<QNetworkAccessManager> makeManager();

/// Sends each request through `manager` on its thread and awaits the answer.
AITransport transport(std::shared_ptr<QNetworkAccessManager> manager);

} // namespace AISession

} // namespace kivora
