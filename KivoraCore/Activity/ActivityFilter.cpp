/*
 * Works out which modules a filter lets through from the active alternative of its variant.
 * chosenCategory() and chosenModule() unpack that alternative, and modules(), admits() and the
 * hash build on them; when both come back empty, the filter is `all`.
 */
#include "KivoraCore/Activity/ActivityFilter.h"

#include <QHashFunctions>

namespace kivora {

std::optional<ActivityCategory> ActivityFilter::chosenCategory() const
{
    if (const ActivityCategory *category = std::get_if<ActivityCategory>(&m_case))
        return *category;
    return std::nullopt;
}

std::optional<ActivityModule> ActivityFilter::chosenModule() const
{
    if (const ActivityModule *module = std::get_if<ActivityModule>(&m_case))
        return *module;
    return std::nullopt;
}

std::vector<ActivityModule> ActivityFilter::modules() const
{
    if (const std::optional<ActivityModule> module = chosenModule())
        return {*module};
    std::vector<ActivityModule> admitted;
    const std::optional<ActivityCategory> category = chosenCategory();
    for (const ActivityModule module : ActivityModule::allCases()) {
        if (!category || module.category() == *category)
            admitted.push_back(module);
    }
    return admitted;
}

// Applies the same rule as modules() without building a list, so a change to one has to be made in
// the other.
bool ActivityFilter::admits(ActivityModule module) const
{
    if (const std::optional<ActivityModule> chosen = chosenModule())
        return *chosen == module;
    if (const std::optional<ActivityCategory> category = chosenCategory())
        return module.category() == *category;
    return true;
}

size_t qHash(const ActivityFilter &filter, size_t seed)
{
    // -1 stands for `all`, which carries no value. Category `application` gives 1, a number a
    // module may have too, so the kind is hashed alongside.
    int value = -1;
    if (const std::optional<ActivityCategory> category = filter.chosenCategory())
        value = int(category->value());
    else if (const std::optional<ActivityModule> module = filter.chosenModule())
        value = int(module->value());
    return qHashMulti(seed, int(filter.kind()), value);
}

} // namespace kivora
