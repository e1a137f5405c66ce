#pragma once

#include <QDateTime>

#include <compare>

namespace kivora {

/// A point in time, kept as the exact number of seconds since 2001-01-01 00:00:00 UTC.
///
/// Stored and transmitted dates are compared for equality after a round trip, so the
/// double is never passed through a millisecond type on the way.
class Date {
public:
    /// Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double unixEpochOffset = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate) : m_seconds(secondsSinceReferenceDate) {}

    /// The wall clock now, read through the injectable platform clock.
    static Date now();
    static constexpr Date fromUnixSeconds(double seconds) { return Date(seconds - unixEpochOffset); }
    /// Millisecond precision: QDateTime holds no more.
    static Date fromDateTime(const QDateTime &dateTime);

    constexpr double secondsSinceReferenceDate() const { return m_seconds; }
    constexpr double unixSeconds() const { return m_seconds + unixEpochOffset; }
    /// The nearest millisecond as a UTC QDateTime, for display and calendar arithmetic.
    QDateTime toDateTime() const;

    constexpr Date addingSeconds(double seconds) const { return Date(m_seconds + seconds); }
    constexpr double secondsSince(Date other) const { return m_seconds - other.m_seconds; }

    constexpr auto operator<=>(const Date &) const = default;

private:
    double m_seconds = 0;
};

} // namespace kivora
