/*
 * Translates between one ActivityFilter and the labels and indexes of two pickers. The choice
 * lists pair each label with a complete filter, so choosing an entry just passes its filter to
 * setFilter(), and finding the selected index is a search for an equal filter. Labels and indexes
 * come from the same lists, which keeps their order in step. Nothing but the filter is stored; the
 * rest is computed again on each call.
 */
#include "KivoraCore/Activity/ActivityFilterPickers.h"

namespace kivora {

ActivityFilterPickers::ActivityFilterPickers(QObject *parent) : QObject(parent) {}

void ActivityFilterPickers::setFilter(const ActivityFilter &filter)
{
    if (filter == m_filter)
        return;
    // Stored before the signal, so that a slot reading the filter or an index already gets the new
    // state.
    m_filter = filter;
    emit filterChanged();
}

std::optional<ActivityCategory> ActivityFilterPickers::selectedCategory(const ActivityFilter &filter)
{
    if (const std::optional<ActivityModule> module = filter.chosenModule())
        return module->category();
    return filter.chosenCategory();
}

QList<ActivityFilterPickers::Choice> ActivityFilterPickers::categoryChoices()
{
    QList<Choice> choices{{QStringLiteral("全部日志"), ActivityFilter::all()}};
    for (const ActivityCategory category : ActivityCategory::allCases())
        choices.append({category.rawValue(), ActivityFilter::category(category)});
    return choices;
}

QList<ActivityFilterPickers::Choice> ActivityFilterPickers::moduleChoices() const
{
    const std::optional<ActivityCategory> category = selectedCategory(m_filter);
    if (!category)
        return {};
    // The first entry carries the category filter itself, so moduleIndex() finds 0 while a whole
    // category is chosen, and 2 for the second module of that category.
    const ActivityFilter wholeCategory = ActivityFilter::category(*category);
    QList<Choice> choices{{QStringLiteral("全部模块"), wholeCategory}};
    for (const ActivityModule module : wholeCategory.modules())
        choices.append({module.title(), ActivityFilter::module(module)});
    return choices;
}

QString ActivityFilterPickers::categoryPickerTitle()
{
    return QStringLiteral("日志分类");
}

QString ActivityFilterPickers::modulePickerTitle()
{
    return QStringLiteral("模块");
}

QStringList ActivityFilterPickers::categoryLabels()
{
    return labelsOf(categoryChoices());
}

int ActivityFilterPickers::categoryIndex() const
{
    const std::optional<ActivityCategory> category = selectedCategory(m_filter);
    // The first picker's list holds no module filters, so a chosen module is widened to its
    // category before the search. A module of `application` gives index 2, after "全部日志" at 0 and
    // `usage` at 1.
    const ActivityFilter selection = category ? ActivityFilter::category(*category) : ActivityFilter::all();
    return indexOf(categoryChoices(), selection);
}

void ActivityFilterPickers::chooseCategoryAt(int index)
{
    const QList<Choice> choices = categoryChoices();
    if (index >= 0 && index < choices.size())
        setFilter(choices[index].filter);
}

bool ActivityFilterPickers::showsModulePicker() const
{
    return m_filter.kind() != ActivityFilter::Kind::all;
}

QStringList ActivityFilterPickers::moduleLabels() const
{
    return labelsOf(moduleChoices());
}

int ActivityFilterPickers::moduleIndex() const
{
    return indexOf(moduleChoices(), m_filter);
}

void ActivityFilterPickers::chooseModuleAt(int index)
{
    // This local list is built from the filter as it is now and stays alive through setFilter(),
    // which receives a reference into it.
    const QList<Choice> choices = moduleChoices();
    if (index >= 0 && index < choices.size())
        setFilter(choices[index].filter);
}

int ActivityFilterPickers::indexOf(const QList<Choice> &choices, const ActivityFilter &filter)
{
    for (int i = 0; i < choices.size(); ++i) {
        if (choices[i].filter == filter)
            return i;
    }
    return -1;
}

QStringList ActivityFilterPickers::labelsOf(const QList<Choice> &choices)
{
    QStringList labels;
    for (const Choice &choice : choices)
        labels.append(choice.label);
    return labels;
}

} // namespace kivora
