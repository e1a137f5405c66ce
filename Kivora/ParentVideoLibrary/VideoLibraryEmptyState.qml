import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// In place of the rows: the first-video prompt while the section holds no video, else the
// no-match notice with "显示全部视频".
Item {
    id: root

    required property var screen
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool firstVideo: screen.sectionEmpty

    signal importRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 460)
        spacing: 0

        // Two overlapping cards, the front one with a play symbol.
        Item {
            visible: root.firstVideo
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 104
            Layout.preferredHeight: 76
            Accessible.ignored: true

            Rectangle {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: -7
                anchors.verticalCenterOffset: -5
                width: 72
                height: 49
                radius: 12
                rotation: -12
                color: Qt.rgba(0.19, 0.69, 0.78, 0.16)
            }
            Rectangle {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: 5
                anchors.verticalCenterOffset: 4
                width: 74
                height: 50
                radius: 12
                rotation: 4
                gradient: Gradient {
                    orientation: Gradient.Vertical
                    GradientStop { position: 0; color: Qt.rgba(0.18, 0.56, 0.57, 1) }
                    GradientStop { position: 1; color: Qt.rgba(0.08, 0.35, 0.42, 1) }
                }

                SymbolIcon {
                    anchors.centerIn: parent
                    name: "play.fill"
                    size: 20
                    color: "white"
                }
            }
        }
        SymbolIcon {
            visible: !root.firstVideo
            Layout.alignment: Qt.AlignHCenter
            name: "magnifyingglass"
            size: 34
            color: root.kivoraPalette.inkSecondary
        }
        StorybookText {
            Layout.topMargin: 12
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.firstVideo ? "添加第一部" + root.screen.sectionTitles[root.screen.section] : "没有找到匹配的视频"
            font.pixelSize: StorybookStyle.titleSize
            font.bold: true
            color: root.kivoraPalette.inkPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        StorybookText {
            visible: !root.firstVideo
            Layout.topMargin: 6
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "试试其他视频名称，或调整标签筛选。"
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
        }
        StorybookSecondaryButton {
            visible: !root.firstVideo
            Layout.topMargin: 14
            Layout.alignment: Qt.AlignHCenter
            text: "显示全部视频"
            onClicked: root.screen.showAll()
        }
        RowLayout {
            visible: root.firstVideo
            Layout.topMargin: 20
            Layout.alignment: Qt.AlignHCenter
            spacing: 12

            StorybookSecondaryButton {
                objectName: "importPrompt"
                text: "导入视频"
                Accessible.description: "可批量选择本地文件"
                enabled: !root.screen.importRunning
                onClicked: root.importRequested()
            }
            StorybookSecondaryButton {
                objectName: "addAddressPrompt"
                text: "添加网址"
                Accessible.description: "粘贴 HTTPS 视频链接"
                onClicked: root.screen.openRoute("add")
            }
        }
    }
}
