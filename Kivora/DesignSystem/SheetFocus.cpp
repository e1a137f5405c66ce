#include "Kivora/DesignSystem/SheetFocus.h"

#include <QQmlInfo>
#include <QQuickWindow>
#include <QtQuickTemplates2/private/qquickcontrol_p.h>
#include <QtQuickTemplates2/private/qquickpopup_p.h>
#include <QtQuickTemplates2/private/qquickshortcutcontext_p_p.h>

namespace kivora {

namespace {

// The opener and the window's focused item may be Qt WebEngine's, whose library is built
// without RTTI: the undefined behaviour sanitizer's vptr check takes them for objects of no
// type, so the functions that read them are left out of that check.

// A control shown and usable: the one to give the focus to.
[[gnu::no_sanitize("vptr")]] bool canTakeFocus(const QQuickItem *item)
{
    return item && item->window() && item->isVisible() && item->isEnabled();
}

// The open popup whose item holds `item`, if any.
[[gnu::no_sanitize("vptr")]] QQuickPopup *enclosingPopup(QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (auto *popup = qobject_cast<QQuickPopup *>(item->parent()); popup && popup->popupItem() == item)
            return popup->isVisible() ? popup : nullptr;
    }
    return nullptr;
}

// How the control came by its focus, so that it comes back framed only if it was framed.
[[gnu::no_sanitize("vptr")]] Qt::FocusReason framedReason(const QQuickItem *item)
{
    const auto *control = qobject_cast<const QQuickControl *>(item);
    const bool framed = control ? control->hasVisualFocus() : item && item->activeFocusOnTab();
    return framed ? Qt::TabFocusReason : Qt::OtherFocusReason;
}

} // namespace

SheetFocusAttached::SheetFocusAttached(QObject *sheet)
    : QObject(sheet)
    , m_sheet(qobject_cast<QQuickPopup *>(sheet))
{
    if (!m_sheet) {
        qmlWarning(sheet) << "SheetFocus is attached to popups only";
        return;
    }
    connect(m_sheet, &QQuickPopup::aboutToShow, this, &SheetFocusAttached::rememberOpener);
    connect(m_sheet, &QQuickPopup::opened, this, &SheetFocusAttached::takeFocus);
    connect(m_sheet, &QQuickPopup::closed, this, &SheetFocusAttached::giveFocusBack);
}

void SheetFocusAttached::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Keys go to a popup only when it takes the focus; Escape and the Tab fence need them.
    if (m_sheet && enabled)
        m_sheet->setFocus(true);
    emit enabledChanged();
}

void SheetFocusAttached::setFirstControl(QQuickItem *control)
{
    if (m_firstControl == control)
        return;
    m_firstControl = control;
    emit firstControlChanged();
}

[[gnu::no_sanitize("vptr")]] QQuickItem *SheetFocusAttached::opener() const
{
    return static_cast<QQuickItem *>(m_opener.data());
}

[[gnu::no_sanitize("vptr")]] void SheetFocusAttached::setOpener(QQuickItem *opener)
{
    if (m_opener == opener)
        return;
    m_opener = opener;
    emit openerChanged();
}

// Before the popup takes the focus: the window's focused item is still the opener's.
[[gnu::no_sanitize("vptr")]] void SheetFocusAttached::rememberOpener()
{
    if (!m_enabled)
        return;
    QQuickWindow *window = m_sheet->window();
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    QQuickItem *sheetItem = m_sheet->popupItem();
    const bool inSheet = focused == sheetItem || (focused && sheetItem->isAncestorOf(focused));
    const bool windowRoot = window && focused == window->contentItem();
    QQuickItem *opener = focused && !inSheet && !windowRoot ? focused : nullptr;
    m_openerReason = framedReason(opener);
    setOpener(opener);
}

void SheetFocusAttached::takeFocus()
{
    if (!m_enabled)
        return;
    QQuickItem *control = canTakeFocus(m_firstControl) ? m_firstControl.data() : firstInTabOrder();
    if (control)
        control->forceActiveFocus(Qt::TabFocusReason);
    else
        m_sheet->popupItem()->forceActiveFocus(Qt::PopupFocusReason);
}

QQuickItem *SheetFocusAttached::firstInTabOrder() const
{
    QQuickItem *sheetItem = m_sheet->popupItem();
    QQuickItem *next = sheetItem->nextItemInFocusChain(true);
    return next && next != sheetItem && sheetItem->isAncestorOf(next) ? next : nullptr;
}

// Qt hands the focus to the window's content as the popup closes, which in a plain window is
// nothing at all; the opener takes it instead.
[[gnu::no_sanitize("vptr")]] void SheetFocusAttached::giveFocusBack()
{
    if (!m_enabled)
        return;
    QQuickItem *opener = SheetFocusAttached::opener();
    setOpener(nullptr);
    if (!canTakeFocus(opener) || opener->window() != m_sheet->window())
        return;
    // Another sheet opened meanwhile keeps the focus it took.
    QQuickPopup *holder = enclosingPopup(opener->window()->activeFocusItem());
    if (holder && holder != enclosingPopup(opener))
        return;
    opener->forceActiveFocus(m_openerReason);
}

SheetFocusAttached *SheetFocus::qmlAttachedProperties(QObject *sheet)
{
    return new SheetFocusAttached(sheet);
}

bool SheetFocus::takesWindowKeys(const QQuickItem *item)
{
    // The rule only reads the item; it takes a plain pointer.
    return item && item->window() && QQuickShortcutContext::matcher(const_cast<QQuickItem *>(item), Qt::WindowShortcut);
}

} // namespace kivora
