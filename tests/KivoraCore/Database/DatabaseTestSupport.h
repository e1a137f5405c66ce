#pragma once

#include "KivoraCore/Database/DatabaseError.h"

#include <optional>
#include <stdexcept>

namespace kivora::test {

/// The DatabaseError `fn` throws, or nothing when it throws none.
template <typename Fn>
std::optional<DatabaseError> databaseErrorOf(Fn &&fn)
{
    try {
        fn();
    } catch (const DatabaseError &error) {
        return error;
    }
    return std::nullopt;
}

/// An exception of the tests' own type, to check that it arrives unchanged.
struct TestFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace kivora::test
