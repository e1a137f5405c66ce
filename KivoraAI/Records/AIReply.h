#pragma once

#include <QString>

#include <optional>

namespace kivora {

/// The answer of one request, with the token counts the service reported (if it did).
struct AIReply {
    QString text;
    std::optional<qint64> input;
    std::optional<qint64> output;
};

} // namespace kivora
