#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace kivora {

/// The two groups of activity entries: what the child did with the learning app, and what
/// the application and the parents did. The raw value is also the label shown.
class ActivityCategory {
public:
    enum class Value { usage, application };
    using enum Value;

    constexpr ActivityCategory(Value value) : m_value(value) {}

    /// Every category, in display order.
    static constexpr std::array<ActivityCategory, 2> allCases() { return {usage, application}; }

    /// Accepts exactly "使用日志" and "Kivora 应用日志".
    static std::optional<ActivityCategory> fromRawValue(QStringView text);
    QString rawValue() const;

    constexpr Value value() const { return m_value; }
    constexpr bool operator==(const ActivityCategory &) const = default;

private:
    Value m_value;
};

inline size_t qHash(ActivityCategory category, size_t seed = 0)
{
    return ::qHash(int(category.value()), seed);
}

} // namespace kivora
