import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentVideoLibrary

// The card "本机视频占用": the total, then imported videos, the video cache and, while
// downloads hold data, the temporary share; with `manageable` the button "管理缓存".
Rectangle {
    id: root

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    required property CacheSpaceSummary summary
    property bool manageable: false

    signal manageRequested()

    implicitHeight: layout.implicitHeight + 24
    radius: 10
    color: StorybookStyle.withOpacity(root.kivoraPalette.inkPrimary, 0.035)

    component Figure: ColumnLayout {
        property string label
        property string value
        spacing: 3
        Accessible.role: Accessible.StaticText
        Accessible.name: label + " " + value

        StorybookText {
            text: parent.label
            font.pixelSize: StorybookStyle.subheadlineSize
            color: root.kivoraPalette.inkSecondary
        }
        StorybookText {
            text: parent.value
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkPrimary
        }
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 18

        RowLayout {
            spacing: 10
            SymbolIcon {
                name: "internaldrive"
                size: 20
                color: root.kivoraPalette.inkSecondary
            }
            Figure {
                objectName: "storageTotal"
                label: "本机视频占用"
                value: root.summary ? root.summary.total : ""
            }
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.preferredHeight: 28
            color: root.kivoraPalette.cardBorder
        }
        RowLayout {
            spacing: 20
            Figure { label: "导入视频"; value: root.summary ? root.summary.imported : "" }
            Figure { label: "视频缓存"; value: root.summary ? root.summary.cached : "" }
            Figure {
                visible: root.summary !== null && root.summary.showsTemporary
                label: "临时占用"
                value: root.summary ? root.summary.temporary : ""
            }
        }
        Item { Layout.fillWidth: true }
        StorybookSecondaryButton {
            visible: root.manageable
            text: "管理缓存"
            onClicked: root.manageRequested()
        }
    }
}
