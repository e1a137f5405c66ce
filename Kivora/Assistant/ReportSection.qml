import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// "AI 学习周报": the chosen child, that child's stored weekly report and the button that
// generates this week's report. Without children only the note.
ColumnLayout {
    id: root

    required property ParentConfiguration configuration
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool hasChildren: configuration.childNames.length > 0

    spacing: 10

    StorybookText {
        visible: !root.hasChildren
        text: "添加孩子档案后可生成周报。"
        color: root.kivoraPalette.inkSecondary
    }
    RowLayout {
        visible: root.hasChildren
        StorybookText {
            text: "孩子"
            color: root.kivoraPalette.inkPrimary
        }
        Item { Layout.fillWidth: true }
        MenuPicker {
            objectName: "reportChildPicker"
            model: root.configuration.childNames
            currentIndex: root.configuration.selectedChildIndex
            Accessible.name: "孩子"
            onActivated: index => root.configuration.selectedChildIndex = index
        }
    }
    StorybookText {
        objectName: "reportDate"
        visible: root.hasChildren && root.configuration.hasReport
        text: root.configuration.reportDate
        font.pixelSize: 12
        color: root.kivoraPalette.inkSecondary
    }
    TextEdit {
        objectName: "reportText"
        visible: root.hasChildren && root.configuration.hasReport
        Layout.fillWidth: true
        text: root.configuration.reportText
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: root.kivoraPalette.inkPrimary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    RowLayout {
        visible: root.hasChildren
        StorybookSecondaryButton {
            objectName: "generateReportButton"
            text: root.configuration.hasReport ? "重新生成本周周报" : "生成本周周报"
            enabled: root.configuration.enabled && root.configuration.selectedChildIndex >= 0
                     && !root.configuration.generating
            Accessible.name: text
            onClicked: root.configuration.generateReport()
        }
        BusyIndicator {
            visible: root.configuration.generating
            running: visible
            implicitWidth: 20
            implicitHeight: 20
            Accessible.name: "正在生成周报"
        }
    }
}
