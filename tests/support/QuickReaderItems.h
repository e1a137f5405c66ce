#pragma once

// Items of a Qt Quick window found as a screen reader names them, and clicked where they are.

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace kivora::test {

/// The visible items a screen reader names `name`, in the order of the item tree. The web
/// engine's items come from a library built without C++ type information, which the
/// sanitizers' type check cannot tell from a broken object: the walk is kept out of it.
[[gnu::no_sanitize("vptr")]] inline QList<QQuickItem *> readerNamedItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> items{root};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        if (!item->isVisible())
            continue;
        items.append(item->childItems());
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(item);
        if (reader && reader->text(QAccessible::Name) == name)
            found.append(item);
    }
    return found;
}

/// The first visible item a screen reader names `name`, when there is one.
inline QQuickItem *readerNamed(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> found = readerNamedItems(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

/// A left click in the middle of `item`.
inline void clickItem(QQuickWindow &window, QQuickItem *item)
{
    QVERIFY(item);
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace kivora::test
