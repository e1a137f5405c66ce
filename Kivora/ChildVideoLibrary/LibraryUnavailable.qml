import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// What a video page shows while the program's video library cannot be opened: why, from the
// last attempt, and "重试", which tries to open it again (as often as the child likes).
ColumnLayout {
    id: root

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 10

    LibraryAvailability {
        id: availability
    }

    SymbolIcon {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 24
        name: "lock.rectangle"
        size: 40
        color: root.kivoraPalette.inkMuted
    }
    StorybookText {
        Layout.alignment: Qt.AlignHCenter
        text: "视频库暂时无法打开"
        font.pixelSize: StorybookStyle.title3Size
        font.bold: true
        color: root.kivoraPalette.inkPrimary
    }
    StorybookText {
        objectName: "libraryProblem"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 480
        visible: text !== ""
        text: availability.problem
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: StorybookStyle.calloutSize
        color: root.kivoraPalette.inkSecondary
    }
    StorybookSecondaryButton {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 24
        text: "重试"
        onClicked: availability.retry()
    }
}
