#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>

namespace kivora {

/// The typing totals of one family day; every key is required in its JSON.
struct TypingDay {
    /// The start of the family day; the entry's identity.
    Date day;
    /// Correct keystrokes.
    qint64 correct = 0;
    /// All keystrokes.
    qint64 attempts = 0;
    /// Practice time in seconds.
    double seconds = 0;

    static TypingDay fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const TypingDay &) const = default;
};

} // namespace kivora
