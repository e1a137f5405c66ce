#include "Kivora/DesignSystem/FileChooserReaderNames.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>
#include <private/qquickaccessibleattached_p.h>

namespace kivora {

namespace {

// Qt's chooser (QtQuick.Dialogs) names its list of files, and its folder bar has the button.
const QString fileListName = QStringLiteral("fileDialogListView");
constexpr const char *folderBarClass = "QQuickFolderBreadcrumbBar";
// The chooser itself, whose only combo box is its filter of file types.
constexpr const char *chooserClass = "QQuickFileDialogImpl";
constexpr const char *comboBoxClass = "QQuickComboBox";
constexpr const char *namingProperty = "kivoraNamesRows";

void nameItem(QObject *item, const QString &name)
{
    auto *reader = qobject_cast<QQuickAccessibleAttached *>(
        qmlAttachedPropertiesObject<QQuickAccessibleAttached>(item, true));
    if (reader && !name.isEmpty())
        reader->setName(name);
}

void nameRow(QQuickItem *row)
{
    const QVariant fileName = row->property("fileName");
    if (fileName.isValid())
        nameItem(row, fileName.toString());
}

/// Whether `object` is part of Qt's chooser (its popup holds it, as its QObject child).
bool insideChooser(const QObject *object)
{
    for (const QObject *holder = object->parent(); holder; holder = holder->parent()) {
        if (holder->inherits(chooserClass))
            return true;
    }
    return false;
}

} // namespace

FileChooserReaderNames *FileChooserReaderNames::create(QQmlEngine *, QJSEngine *)
{
    // One for the program; QML's engine must not delete it.
    static FileChooserReaderNames *names = new FileChooserReaderNames();
    QQmlEngine::setObjectOwnership(names, QQmlEngine::CppOwnership);
    return names;
}

void FileChooserReaderNames::nameControls(QObject *dialog)
{
    auto *window = dialog ? qobject_cast<QQuickWindow *>(dialog->property("parentWindow").value<QWindow *>()) : nullptr;
    if (!window)
        return;
    // Qt makes its chooser as a popup of the window, the window's QObject child.
    for (QObject *object : window->findChildren<QObject *>()) {
        if (object->inherits(folderBarClass)) {
            if (auto *up = object->property("upButton").value<QQuickItem *>())
                nameItem(up, upButtonName);
        } else if (object->objectName() == fileListName) {
            if (auto *list = qobject_cast<QQuickItem *>(object))
                nameRows(list);
        } else if (object->inherits(comboBoxClass) && insideChooser(object)) {
            nameItem(object, filterName);
        }
    }
}

void FileChooserReaderNames::nameRows(QQuickItem *list)
{
    auto *rows = list->property("contentItem").value<QQuickItem *>();
    if (!rows)
        return;
    const auto nameAll = [rows] {
        for (QQuickItem *row : rows->childItems())
            nameRow(row);
    };
    nameAll();
    // Once per list: the chooser keeps its list from one opening to the next.
    if (rows->property(namingProperty).toBool())
        return;
    rows->setProperty(namingProperty, true);
    connect(rows, &QQuickItem::childrenChanged, this, nameAll);
}

} // namespace kivora
