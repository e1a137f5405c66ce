#pragma once

#include <cstdint>
#include <string>

namespace kivora::JunqiRules {

/// A uniform integer in [lower, upper] from the system's random generator (no modulo bias).
int64_t uniformInteger(int64_t lower, int64_t upper);

/// A new random (version 4) UUID as upper-case hyphenated text.
std::string newUuidText();

/// The current time as ISO 8601 with whole seconds in UTC, e.g. "2025-03-01T08:30:00Z".
std::string isoTimestampNow();

} // namespace kivora::JunqiRules
