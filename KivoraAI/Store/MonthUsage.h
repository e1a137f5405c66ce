#pragma once

#include <QtGlobal>

namespace kivora {

/// One connection's requests of a calendar month: provisional rows count with their estimate.
struct MonthUsage {
    qint64 calls = 0;
    qint64 input = 0;
    qint64 output = 0;
    double cost = 0;

    bool operator==(const MonthUsage &) const = default;
};

} // namespace kivora
