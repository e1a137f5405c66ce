import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// A module's page while it has no content for the child: the module's symbol, title,
// status and summary and, for a module this program does not have yet, that it is closed
// (and nothing that promises a way to open it).
StorybookCard {
    id: root

    // A `Module` of the module list (or a map with the same fields).
    required property var module

    objectName: "moduleNotice"
    accent: kivoraPalette[module.colorName]
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 16

        StorybookSectionHeader {
            Layout.fillWidth: true
            kivoraPalette: root.kivoraPalette
            title: root.module.title
            subtitle: root.module.status
            icon: root.module.icon
            color: root.kivoraPalette[root.module.colorName]
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: text !== ""
            Layout.fillWidth: true
            text: root.module.summary
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.title3Size
            wrapMode: Text.Wrap
        }
        RowLayout {
            objectName: "lockedLine"
            visible: root.module.locked
            Layout.fillWidth: true
            spacing: 8
            SymbolIcon {
                name: "lock.fill"
                size: 16
                color: root.kivoraPalette.inkSecondary
            }
            Text {
                objectName: "lockedText"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                text: "暂未开放"
                color: root.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.bodySize
                wrapMode: Text.Wrap
            }
        }
    }
}
