#pragma once

#include <QDateTime>

namespace kivora {

/// An instant as the cloud keeps it: seconds since 2001-01-01 00:00:00 UTC, as an exact
/// double, so a date read back compares equal to the one saved.
struct CloudDate {
    static constexpr double referenceDateUnixSeconds = 978307200.0;

    double secondsSinceReferenceDate = 0;

    static CloudDate now()
    {
        return {double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDateUnixSeconds};
    }

    bool operator==(const CloudDate &) const = default;
};

} // namespace kivora
