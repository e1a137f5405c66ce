#pragma once

#include "KivoraCore/Activity/ActivityCategory.h"
#include "KivoraCore/Activity/ActivityModule.h"

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

namespace kivora {

/// What the parent chose to see of the activity journal: everything, one category or one
/// module. Two filters are equal when they have the same case and the same value.
class ActivityFilter {
public:
    enum class Kind { all, category, module };

    /// Every entry. Also what a default-constructed filter is.
    ActivityFilter() = default;
    static ActivityFilter all() { return ActivityFilter(); }
    /// The entries whose module belongs to `category`.
    static ActivityFilter category(ActivityCategory category) { return ActivityFilter(category); }
    /// The entries of `module`.
    static ActivityFilter module(ActivityModule module) { return ActivityFilter(module); }

    Kind kind() const { return Kind(m_case.index()); }
    /// The category of a `category` filter; empty for the other cases.
    std::optional<ActivityCategory> chosenCategory() const;
    /// The module of a `module` filter; empty for the other cases.
    std::optional<ActivityModule> chosenModule() const;

    /// The modules the filter admits, in module order.
    std::vector<ActivityModule> modules() const;
    /// Whether an entry of `module` passes the filter.
    bool admits(ActivityModule module) const;

    bool operator==(const ActivityFilter &) const = default;

private:
    template <class Value>
    explicit ActivityFilter(Value value) : m_case(value) {}

    // The alternatives follow Kind.
    std::variant<std::monostate, ActivityCategory, ActivityModule> m_case;
};

size_t qHash(const ActivityFilter &filter, size_t seed = 0);

} // namespace kivora
