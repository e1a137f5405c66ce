import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem

// A sheet of the design system over the dimmed window: modal, closed by Escape unless the
// sheet says otherwise, and a focus scope that takes the keyboard when it opens (on
// `firstControl`, else on its first control), keeps Tab and Shift+Tab inside and gives the
// keyboard back to the control that opened it.
Popup {
    id: sheet

    // The control that takes the focus when the sheet opens; null for the first of its Tab order.
    property Item firstControl: null

    modal: true
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: StorybookStyle.sheetDimming }
    SheetFocus.enabled: true
    SheetFocus.firstControl: sheet.firstControl
}
