#pragma once

#include "KivoraCore/Activity/ActivityCategory.h"
#include "KivoraCore/Activity/ActivityFilter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivora {

/// The two pickers that edit an ActivityFilter, as a model for the view that draws them.
///
/// The first picker, "日志分类", chooses "全部日志" (every entry) or one category; the second,
/// "模块", is shown only while the filter is not `all` and chooses "全部模块" (the whole
/// category) or one module of the category. The pickers own the filter they edit; the page
/// that embeds them reads it and follows `filterChanged`. Main thread only.
class ActivityFilterPickers : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString categoryPickerTitle READ categoryPickerTitle CONSTANT)
    Q_PROPERTY(QStringList categoryLabels READ categoryLabels CONSTANT)
    Q_PROPERTY(int categoryIndex READ categoryIndex WRITE chooseCategoryAt NOTIFY filterChanged)
    Q_PROPERTY(bool showsModulePicker READ showsModulePicker NOTIFY filterChanged)
    Q_PROPERTY(QString modulePickerTitle READ modulePickerTitle CONSTANT)
    Q_PROPERTY(QStringList moduleLabels READ moduleLabels NOTIFY filterChanged)
    Q_PROPERTY(int moduleIndex READ moduleIndex WRITE chooseModuleAt NOTIFY filterChanged)

public:
    /// One entry of a picker: its label and the filter it stands for.
    struct Choice {
        QString label;
        ActivityFilter filter;
    };

    explicit ActivityFilterPickers(QObject *parent = nullptr);

    ActivityFilter filter() const { return m_filter; }
    /// Emits filterChanged only when the filter really changes.
    void setFilter(const ActivityFilter &filter);

    /// The first picker's selection: the filter's category, the category of its module, or
    /// none for `all`.
    static std::optional<ActivityCategory> selectedCategory(const ActivityFilter &filter);

    /// "全部日志", then one choice per category labelled with its raw value.
    static QList<Choice> categoryChoices();
    /// "全部模块" for the selected category, then one choice per module of that category
    /// labelled with its title; empty while the filter is `all`.
    QList<Choice> moduleChoices() const;

    static QString categoryPickerTitle();
    static QString modulePickerTitle();
    static QStringList categoryLabels();
    /// Index into categoryChoices() of the current selection.
    int categoryIndex() const;
    /// Sets the filter to the choice at `index` of categoryChoices(), dropping a module chosen
    /// before; an index out of range is ignored.
    void chooseCategoryAt(int index);

    bool showsModulePicker() const;
    QStringList moduleLabels() const;
    /// Index into moduleChoices() of the current filter; -1 while the module picker is hidden.
    int moduleIndex() const;
    /// Sets the filter to the choice at `index` of moduleChoices(); out of range is ignored.
    void chooseModuleAt(int index);

signals:
    void filterChanged();

private:
    static int indexOf(const QList<Choice> &choices, const ActivityFilter &filter);
    static QStringList labelsOf(const QList<Choice> &choices);

    ActivityFilter m_filter;
};

} // namespace kivora
