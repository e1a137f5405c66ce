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

// The focused item only: a key the focused item leaves also reaches its parents, and a
// card around a text field must not be pressed by the field's Return.
bool isFocusedButton(QObject *watched)
{
    auto *item = qobject_cast<QQuickItem *>(watched);
    return item && item->inherits("QQuickAbstractButton") && item->window()
        && item->window()->activeFocusItem() == item;
}

} // namespace

ReturnKeyButtons::ReturnKeyButtons(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool ReturnKeyButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isReturnKey(*key) || !isFocusedButton(watched))
        return false;
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    QCoreApplication::sendEvent(watched, &space);
    // A button that took no Space (a disabled one) leaves Return to whoever comes next.
    key->setAccepted(space.isAccepted());
    return space.isAccepted();
}

} // namespace kivora
