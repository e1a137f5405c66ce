#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace kivora::AssistantMessages {

/// The text a page shows for `failure`: its sentence unchanged; none for a cancellation,
/// which carries no message.
std::optional<QString> failureText(const std::exception_ptr &failure);

/// `failureText` for the child at the chat: a request that got no answer from the service
/// also says what to do next (try again, or have a parent check the connection's address).
std::optional<QString> childFailureText(const std::exception_ptr &failure);

} // namespace kivora::AssistantMessages
