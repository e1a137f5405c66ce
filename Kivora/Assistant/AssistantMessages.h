#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace kivora::AssistantMessages {

/// The text a page shows for `failure`: its sentence unchanged; none for a cancellation,
/// which carries no message.
std::optional<QString> failureText(const std::exception_ptr &failure);

} // namespace kivora::AssistantMessages
