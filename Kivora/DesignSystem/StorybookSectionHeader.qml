import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// A section's header: a 44-point medallion, then the title and, when given, the subtitle.
RowLayout {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string title
    property string subtitle: ""
    property string icon
    property color color: kivoraPalette.brandPrimary

    spacing: 12
    Accessible.role: Accessible.Heading
    Accessible.name: subtitle === "" ? title : title + "，" + subtitle

    StorybookIconMedallion {
        Layout.alignment: Qt.AlignVCenter
        kivoraPalette: root.kivoraPalette
        icon: root.icon
        color: root.color
        size: 44
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignVCenter
        Layout.fillWidth: true
        spacing: 3

        StorybookText {
            objectName: "sectionTitle"
            Layout.fillWidth: true
            text: root.title
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.title3Size
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        StorybookText {
            objectName: "sectionSubtitle"
            Layout.fillWidth: true
            visible: root.subtitle !== ""
            text: root.subtitle
            color: root.kivoraPalette.inkSecondary
            font.pixelSize: StorybookStyle.subheadlineSize
            wrapMode: Text.Wrap
        }
    }
}
