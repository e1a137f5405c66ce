import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentVideoLibrary

// The sheet "孩子的观看进度" of one video: every child who can see it, with the saved
// position, a bar and when the child last watched it.
StorybookSheet {
    id: root
    objectName: "progressSheet"

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    property ParentVideoProgress progress: null

    function openFor(model) {
        progress = model
        open()
    }

    width: 460
    height: Math.max(320, implicitHeight)
    padding: 20
    anchors.centerIn: parent
    onClosed: {
        if (progress)
            progress.destroy()
        progress = null
    }

    background: Rectangle {
        radius: 18
        color: root.kivoraPalette.card
        border.color: root.kivoraPalette.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            StorybookText {
                text: "孩子的观看进度"
                font.pixelSize: StorybookStyle.titleSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                text: "完成"
                onClicked: root.close()
            }
        }

        StorybookText {
            visible: root.progress !== null && root.progress.removed
            text: "这部视频已移除。"
            color: root.kivoraPalette.inkSecondary
            Accessible.name: text
        }

        TextEdit {
            visible: root.progress !== null && !root.progress.removed
            readOnly: true
            selectByMouse: true
            text: root.progress ? root.progress.videoName : ""
            font.pixelSize: StorybookStyle.headlineSize
            font.bold: true
            color: root.kivoraPalette.inkPrimary
        }

        ColumnLayout {
            objectName: "noChildren"
            visible: root.progress !== null && !root.progress.removed && root.progress.rows.length === 0
            Layout.fillWidth: true
            spacing: 8
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "person.2"
                size: 32
                color: root.kivoraPalette.inkSecondary
            }
            StorybookText {
                Layout.alignment: Qt.AlignHCenter
                text: "还没有可查看的孩子档案"
                font.pixelSize: StorybookStyle.title3Size
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                Accessible.name: text
            }
        }

        ListView {
            id: childList
            objectName: "childProgressList"
            visible: root.progress !== null && !root.progress.removed && root.progress.rows.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 120
            clip: true
            model: root.progress && !root.progress.removed ? root.progress.rows : []
            delegate: ColumnLayout {
                required property var modelData
                width: childList.width
                spacing: 5

                Item { Layout.preferredHeight: 0 }
                RowLayout {
                    Layout.fillWidth: true
                    StorybookText {
                        text: modelData.name
                        font.weight: Font.DemiBold
                        color: root.kivoraPalette.inkPrimary
                    }
                    Item { Layout.fillWidth: true }
                    StorybookText {
                        text: modelData.status
                        color: root.kivoraPalette.inkSecondary
                    }
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.name + " " + modelData.status
                }
                StorybookProgressBar {
                    visible: modelData.showsBar
                    Layout.fillWidth: true
                    value: modelData.bar
                    total: 1
                }
                StorybookText {
                    visible: modelData.caption !== ""
                    text: modelData.caption
                    font.pixelSize: StorybookStyle.subheadlineSize
                    color: root.kivoraPalette.inkSecondary
                }
                Item { Layout.preferredHeight: 0 }
            }
        }

        StorybookText {
            objectName: "progressProblem"
            visible: text !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.progress ? root.progress.problem : ""
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
        }
    }
}
