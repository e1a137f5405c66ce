#pragma once

#include "KivoraAI/Service/AIHttpExchange.h"

#include <memory>

class QNetworkAccessManager;

namespace kivora {

/// The HTTP session of every AI request of a run: nothing kept on disk, no cookies stored
/// or sent, no cache, no stored credentials, and no redirect followed (the 3xx answer is
/// the answer, so a key only ever goes to the address its connection names). Each request
/// fails after its own time-out without a byte moving, and after 90 s at the latest.
namespace AISession {

inline constexpr std::chrono::milliseconds sessionTimeout{90'000};

/// A manager set up as above; lives on the thread that makes it.
std::shared_ptr<QNetworkAccessManager> makeManager();

/// Sends each request through `manager` on its thread and awaits the answer.
AITransport transport(std::shared_ptr<QNetworkAccessManager> manager);

} // namespace AISession

} // namespace kivora
