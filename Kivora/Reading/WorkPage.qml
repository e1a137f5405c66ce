import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Reading

// One work of the shelf: its sections, moral and source, "再练一次", and its past results.
ColumnLayout {
    id: root

    required property ReadingPageModel page
    property color accent
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property var work: page.workPage

    spacing: 12

    ReadingText {
        Layout.fillWidth: true
        text: root.work.title ?? ""
        font.pixelSize: StorybookStyle.largeTitleSize
        font.bold: true
        color: root.kivoraPalette.inkPrimary
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    ReadingText {
        Layout.fillWidth: true
        text: root.work.guide ?? ""
        color: root.kivoraPalette.inkPrimary
        wrapMode: Text.Wrap
    }
    Repeater {
        model: root.work.sections ?? []
        ColumnLayout {
            required property var modelData
            Layout.fillWidth: true
            spacing: 4
            ReadingText {
                visible: modelData.heading !== ""
                text: modelData.heading
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
            }
            ReadingText {
                Layout.fillWidth: true
                text: modelData.text
                color: root.kivoraPalette.inkPrimary
                wrapMode: Text.Wrap
            }
            ReadingText {
                visible: modelData.meaning !== ""
                Layout.fillWidth: true
                text: modelData.meaning
                color: root.kivoraPalette.inkSecondary
                wrapMode: Text.Wrap
            }
        }
    }
    ReadingText {
        visible: text !== ""
        Layout.fillWidth: true
        text: root.work.moral ?? ""
        font.bold: true
        color: root.kivoraPalette.inkPrimary
        wrapMode: Text.Wrap
    }
    ReadingText {
        Layout.fillWidth: true
        text: root.work.source ?? ""
        font.pixelSize: StorybookStyle.calloutSize
        color: root.kivoraPalette.inkSecondary
        wrapMode: Text.Wrap
    }
    StorybookPrimaryButton {
        text: "再练一次"
        onClicked: root.page.practiseRouteWork()
    }
    ReadingText {
        text: "练习成绩"
        font.pixelSize: StorybookStyle.titleSize
        font.bold: true
        color: root.kivoraPalette.inkPrimary
    }
    Repeater {
        model: root.work.results ?? []
        ColumnLayout {
            required property var modelData
            Layout.fillWidth: true
            spacing: 2
            ReadingText {
                text: modelData.line
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
            }
            Repeater {
                model: modelData.sections
                ReadingText {
                    required property string modelData
                    text: modelData
                    color: root.kivoraPalette.inkSecondary
                }
            }
        }
    }
}
