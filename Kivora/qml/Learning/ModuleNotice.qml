import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Practice

// A module's page while it has no content for the child: the module's symbol, title,
// status and summary and, for a locked module, why it is closed with the way back to the
// typing course.
StorybookCard {
    id: root

    // A `Module` of the module list (or a map with the same fields).
    required property var module
    // Called with the page the child wants next.
    signal openPage(int page)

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
                Layout.alignment: Qt.AlignTop
                name: "lock.fill"
                size: 16
                color: root.kivoraPalette.inkSecondary
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                text: "这个模块还没有开放，先去键盘指法练练手吧。"
                color: root.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.bodySize
                wrapMode: Text.Wrap
            }
        }
        StorybookPrimaryButton {
            objectName: "toTypingButton"
            visible: root.module.locked
            focusPolicy: Qt.NoFocus
            kivoraPalette: root.kivoraPalette
            text: "去练键盘指法"
            onClicked: root.openPage(LearningStates.Typing)
        }
    }
}
