import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// One connection of the AI settings: its name with the "默认" badge, its model, the
// DeepSeek balance where it applies, and the menu of its actions.
RowLayout {
    id: root

    required property ParentConfiguration configuration
    required property var connection
    required property int connectionIndex
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 12

    SymbolIcon {
        name: "sparkles"
        color: "#4b0082"
    }
    ColumnLayout {
        spacing: 4
        RowLayout {
            StorybookText {
                text: root.connection.name
                font.bold: true
                color: root.kivoraPalette.inkPrimary
            }
            StorybookText {
                objectName: "defaultBadge"
                visible: root.connection.isDefault
                text: "默认"
                font.pixelSize: 12
                font.bold: true
                color: "#007aff"
            }
        }
        StorybookText {
            text: root.connection.model
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
        }
    }
    Item { Layout.fillWidth: true }
    Loader {
        active: root.connection.officialDeepSeek
        visible: active
        sourceComponent: BalanceLabelView {
            connectionIndex: root.connectionIndex
        }
    }
    StorybookCompactButton {
        id: menuButton
        objectName: "connectionMenuButton"
        contentItem: SymbolIcon {
            name: "ellipsis.circle"
            size: 18
            color: root.kivoraPalette.inkSecondary
        }
        Accessible.name: root.connection.name + "的操作"
        onClicked: actions.popup(menuButton, 0, menuButton.height)

        StorybookMenu {
            id: actions
            StorybookMenuItem {
                text: "编辑"
                Accessible.name: text
                onTriggered: root.configuration.edit(root.connectionIndex)
            }
            StorybookMenuItem {
                text: "设为默认"
                Accessible.name: text
                visible: !root.connection.isDefault
                height: visible ? implicitHeight : 0
                onTriggered: root.configuration.makeDefault(root.connectionIndex)
            }
            StorybookMenuItem {
                text: "删除"
                Accessible.name: text
                onTriggered: root.configuration.askToRemove(root.connectionIndex)
            }
        }
    }
}
