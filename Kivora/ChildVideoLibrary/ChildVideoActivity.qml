import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// The child's video-watching entries for the view that `content` makes: its root item gets
// the loader as `activity`. Above the view, the failure line of the last reading; below it,
// while nothing was read and nothing failed, "正在读取观看历史".
ColumnLayout {
    id: root

    // The child, as UUID text.
    property string profileID
    property Component content
    readonly property VideoActivityLoader activity: loader
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 10

    VideoActivityLoader {
        id: loader
        profileID: root.profileID
    }

    StorybookText {
        objectName: "activityError"
        visible: loader.error !== ""
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: loader.error
        font.pixelSize: StorybookStyle.calloutSize
        color: root.kivoraPalette.inkSecondary
    }
    Loader {
        id: contentLoader
        Layout.fillWidth: true
        Layout.fillHeight: true
        sourceComponent: root.content
        onLoaded: item.activity = loader
    }
    Row {
        objectName: "activityLoading"
        visible: !loader.loaded && loader.error === ""
        spacing: 8
        Accessible.role: Accessible.StaticText
        Accessible.name: "正在读取观看历史"

        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            running: parent.visible
            Accessible.ignored: true
        }
        StorybookText {
            anchors.verticalCenter: parent.verticalCenter
            text: "正在读取观看历史"
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
            Accessible.ignored: true
        }
    }
}
