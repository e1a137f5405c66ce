#include "Kivora/DesignSystem/ReturnKeyButtons.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace kivora {

namespace {

bool isReturnKey(const QKeyEvent &event)
{
    const bool returnKey = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    return returnKey && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isButtonType(const QMetaObject *type)
{
    for (; type; type = type->superClass()) {
        if (qstrcmp(type->className(), "QQuickAbstractButton") == 0)
            return true;
    }
    return false;
}

// The focused item only: a key the focused item leaves also reaches its parents, and a
// card around a text field must not be pressed by the field's Return. The items a key
// reaches include Qt WebEngine's, whose library is built without RTTI: the undefined
// behaviour sanitizer's vptr check takes them for objects of no type, so `watched` is read
// only through Qt's meta-object and the check is not applied here.
__attribute__((no_sanitize("vptr"))) bool isFocusedButton(QObject *watched)
{
    if (!watched->metaObject()->inherits(&QQuickItem::staticMetaObject))
        return false;
    auto *item = static_cast<QQuickItem *>(watched);
    return isButtonType(item->metaObject()) && item->window() && item->window()->activeFocusItem() == item;
}

} // namespace

ReturnKeyButtons::ReturnKeyButtons(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool ReturnKeyButtons::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isReturnKey(*key) || !isFocusedButton(watched))
        return false;
    // The focused button claims Return before a window-wide shortcut of the same key can.
    if (type == QEvent::ShortcutOverride) {
        key->accept();
        return true;
    }
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    QCoreApplication::sendEvent(watched, &space);
    // A button that took no Space (a disabled one) leaves Return to whoever comes next.
    key->setAccepted(space.isAccepted());
    return space.isAccepted();
}

} // namespace kivora
