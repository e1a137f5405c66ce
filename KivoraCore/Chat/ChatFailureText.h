#pragma once

#include <QString>

#include <exception>

namespace kivora {

/// The sentence the chat shows for `failure`: the cloud's own texts are English and name its
/// internals, so each kind of cloud failure gets a Chinese sentence; every other failure
/// shows its own text (the chat's refusals are sentences already).
QString chatFailureText(const std::exception_ptr &failure);

} // namespace kivora
