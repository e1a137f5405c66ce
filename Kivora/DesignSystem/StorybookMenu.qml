import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Kivora.DesignSystem

// A pop-up menu in the storybook style: a card with rounded corners and the theme's outline,
// its rows `StorybookMenuItem`s (a caller's items, or what `delegate` makes of actions). A
// menu is as wide as its widest row, so no row's text is cut, within the window's width; a
// menu longer than the window scrolls.
T.Menu {
    id: control

    property var kivoraPalette: EnvironmentValues.kivoraPalette

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 0
    padding: 6
    overlap: 1
    font.pixelSize: StorybookStyle.bodySize

    delegate: StorybookMenuItem {}

    contentItem: ListView {
        implicitWidth: {
            let widest = 0
            for (let index = 0; index < control.count; ++index) {
                const row = control.itemAt(index)
                if (row)
                    widest = Math.max(widest, row.implicitWidth)
            }
            const room = Window.window ? Window.window.width - control.leftPadding - control.rightPadding - 20 : widest
            return Math.max(0, Math.min(widest, room))
        }
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
        ScrollIndicator.vertical: ScrollIndicator {}
    }

    background: Rectangle {
        objectName: "menuBackground"
        implicitWidth: 180
        implicitHeight: 36
        radius: 12
        color: control.kivoraPalette.card
        border.width: 1
        border.color: control.kivoraPalette.cardBorder
    }
}
