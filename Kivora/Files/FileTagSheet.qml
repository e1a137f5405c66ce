import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// The tag sheet of one file: its name, one field for the tags (separated by "，", ",", "、"
// or a line break), "取消" and "保存", and the last save's failure in red.
StorybookSheet {
    id: sheet
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    property string fileId
    property string fileName
    property alias text: field.text
    property string error
    readonly property var palette: EnvironmentValues.kivoraPalette

    signal save(string fileId, string text)

    objectName: "fileTagSheet"
    width: 360
    padding: 20
    background: Rectangle { radius: 18; color: sheet.palette.card; border.color: sheet.palette.cardBorder }
    firstControl: field

    contentItem: ColumnLayout {
        spacing: 12
        StorybookText {
            text: "编辑标签"
            font.pixelSize: StorybookStyle.headlineSize
            font.bold: true
            color: sheet.palette.inkPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        StorybookText {
            Layout.fillWidth: true
            text: sheet.fileName
            textFormat: Text.PlainText
            color: sheet.palette.inkSecondary
            maximumLineCount: 2
            wrapMode: Text.Wrap
        }
        StorybookTextField {
            id: field
            objectName: "tagField"
            Layout.fillWidth: true
            placeholderText: "多个标签用逗号分隔"
            Accessible.name: "标签"
            onAccepted: sheet.save(sheet.fileId, text)
        }
        RowLayout {
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton { text: "取消"; Accessible.name: text; onClicked: sheet.close() }
            StorybookPrimaryButton { text: "保存"; Accessible.name: text; onClicked: sheet.save(sheet.fileId, field.text) }
        }
        StorybookText {
            visible: sheet.error !== ""
            Layout.fillWidth: true
            text: sheet.error
            textFormat: Text.PlainText
            color: "red"
            wrapMode: Text.Wrap
        }
    }
    Shortcut { sequence: "Esc"; enabled: sheet.opened; onActivated: sheet.close() }
}
