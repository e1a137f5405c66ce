import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// The header of the video side: the time left, the current message, and the rest or continue
// button and "结束观看" as the viewing's state allows. A file movie has its rest button in
// its control bar instead.
ColumnLayout {
    id: root

    required property RewardPlayerPod pod
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property color teal: "#30b0c7"

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 12
        spacing: 8

        FreeVideoTimeLabels {
            visible: root.pod.freeVideo && root.pod.freeTimeKnown
            watchedSeconds: root.pod.freeWatchedSeconds
            remainingSeconds: root.pod.remainingSeconds
            color: root.teal
        }
        Row {
            objectName: "remainingMinutes"
            visible: !root.pod.freeVideo
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: "剩余观看时间"
            Accessible.description: root.pod.minutesText

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "timer"
                size: StorybookStyle.bodySize
                color: root.kivoraPalette.inkPrimary
            }
            StorybookText {
                anchors.verticalCenter: parent.verticalCenter
                text: root.pod.minutesText
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.bodySize
                font.family: "monospace"
                Accessible.ignored: true
            }
        }
        StorybookText {
            objectName: "viewingMessage"
            visible: root.pod.message !== ""
            text: root.pod.message
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.calloutSize
            elide: Text.ElideRight
            Layout.maximumWidth: 420
        }
        Item { Layout.fillWidth: true }
        StorybookSecondaryButton {
            visible: root.pod.headerAction === RewardPlayerPod.Continue
            enabled: !root.pod.checking
            text: root.pod.checking ? "正在连接…" : (root.pod.reachedEnd ? "重新播放" : "继续观看")
            onClicked: root.pod.resume()
        }
        StorybookSecondaryButton {
            visible: root.pod.headerAction === RewardPlayerPod.Rest
            text: root.pod.librarySelected ? "暂停播放" : "休息一下"
            onClicked: root.pod.rest()
        }
        StorybookSecondaryButton {
            visible: !root.pod.librarySelected
            text: "结束观看"
            onClicked: root.pod.stopViewing()
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: root.kivoraPalette.cardBorder
    }
}
