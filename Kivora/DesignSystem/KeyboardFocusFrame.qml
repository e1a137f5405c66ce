import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem
import "ScrollIntoView.js" as ScrollIntoView

// The frame around the control that took the keyboard focus, one per window, over every
// page and popup: a control reached by Tab, Shift+Tab or a shortcut (its `visualFocus`) is
// framed in brandPrimary and scrolled into view; a control focused by a click is not framed.
// So is a plain item of the Tab order (a card), which a click does not focus. Text fields
// and the lists and grids draw their own focus; a text field that takes the keyboard is
// scrolled into view as well.
// The frame follows its control as the page scrolls or lays out again.
Rectangle {
    id: frame

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property Item target: {
        const item = Window.activeFocusItem
        if (!item)
            return null
        if (item.visualFocus !== undefined)
            return item.visualFocus ? item : null
        const field = item.cursorPosition !== undefined
        const itemView = item.currentIndex !== undefined
        return item.activeFocusOnTab && !field && !itemView ? item : null
    }

    // The text field that has the keyboard; null while none has.
    readonly property Item focusedField: {
        const item = Window.activeFocusItem
        return item && item.cursorPosition !== undefined ? item : null
    }

    function follow() {
        if (!frame.target || !frame.parent)
            return
        const place = frame.target.mapToItem(frame.parent, 0, 0, frame.target.width, frame.target.height)
        frame.x = place.x - 3
        frame.y = place.y - 3
        frame.width = place.width + 6
        frame.height = place.height + 6
    }

    objectName: "keyboardFocusFrame"
    // Above the window's popups, which live in its overlay.
    parent: Overlay.overlay ? Overlay.overlay.parent : null
    z: Overlay.overlay ? Overlay.overlay.z + 1 : 0
    visible: target !== null && target.visible
    color: "transparent"
    radius: 10
    border.width: 2
    border.color: kivoraPalette.brandPrimary
    Accessible.ignored: true

    onFocusedFieldChanged: {
        if (frame.focusedField)
            ScrollIntoView.reveal(frame.focusedField, 12)
    }
    onTargetChanged: {
        if (!frame.target)
            return
        ScrollIntoView.reveal(frame.target, 12)
        frame.follow()
    }

    // Scrolling and layout move the control without telling its ancestors' watchers.
    Connections {
        target: frame.Window.window
        enabled: frame.visible
        function onAfterAnimating() { frame.follow() }
    }
}
