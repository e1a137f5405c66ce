import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Files

// The preview of a study file on the shelf: its name, "识别文字" for pictures and "完成";
// the picture, the PDF page by page, or the text of a text file with a note when only its
// start is shown (another kind shows its symbol); under it the recognised text with
// "复制文字", and the last status line.
StorybookSheet {
    id: sheet
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    property alias path: state.path
    /// The file's whole name; its stored copy may carry a shortened one.
    property string name: ""
    readonly property var palette: EnvironmentValues.kivoraPalette
    property int page: 0

    objectName: "filePreviewSheet"
    padding: 16
    background: Rectangle { radius: 18; color: sheet.palette.card; border.color: sheet.palette.cardBorder }
    onPathChanged: page = 0

    FilePreviewState { id: state }

    contentItem: ColumnLayout {
        spacing: 10
        RowLayout {
            StorybookText {
                Layout.fillWidth: true
                text: sheet.name !== "" ? sheet.name : state.fileName
                textFormat: Text.PlainText
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: sheet.palette.inkPrimary
                elide: Text.ElideMiddle
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            StorybookSecondaryButton {
                objectName: "recognizeTextButton"
                visible: state.isImage
                enabled: !state.recognizing
                text: state.recognizing ? "正在识别…" : "识别文字"
                Accessible.name: text
                onClicked: state.recognize()
            }
            StorybookPrimaryButton { text: "完成"; Accessible.name: text; onClicked: sheet.close() }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            StudyFilePicture {
                id: picture
                objectName: "previewPicture"
                anchors.fill: parent
                visible: state.plainText === ""
                path: state.plainText === "" ? state.path : ""
                page: sheet.page
            }
            ScrollView {
                // A focus scope, which would report the keyboard's focus as an unnamed panel beside
                // the control that has it.
                Accessible.ignored: true
                anchors.fill: parent
                visible: state.plainText !== ""
                TextArea {
                    readOnly: true
                    text: state.plainText
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    color: sheet.palette.inkPrimary
                    Accessible.name: sheet.name !== "" ? sheet.name : state.fileName
                }
            }
            SymbolIcon {
                anchors.centerIn: parent
                visible: state.plainText === "" && !picture.ready
                name: "doc.text"
                size: 40
                color: sheet.palette.brandMint
            }
        }

        StorybookText {
            objectName: "previewTextNote"
            visible: state.plainTextNote !== ""
            text: state.plainTextNote
            textFormat: Text.PlainText
            font.pixelSize: StorybookStyle.calloutSize
            color: sheet.palette.inkSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RowLayout {
            visible: picture.pageCount > 1
            Layout.alignment: Qt.AlignHCenter
            StorybookCompactButton {
                text: "上一页"
                enabled: sheet.page > 0
                Accessible.name: text
                onClicked: sheet.page -= 1
            }
            StorybookText {
                objectName: "previewPageLine"
                text: "第 " + (sheet.page + 1) + " / " + picture.pageCount + " 页"
                color: sheet.palette.inkSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            StorybookCompactButton {
                text: "下一页"
                enabled: sheet.page + 1 < picture.pageCount
                Accessible.name: text
                onClicked: sheet.page += 1
            }
        }

        ScrollView {
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            visible: state.text !== ""
            Layout.fillWidth: true
            Layout.maximumHeight: 140
            Layout.preferredHeight: Math.min(140, recognized.implicitHeight)
            // The text wraps to the view's width instead of widening the view it wraps in.
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            TextArea {
                id: recognized
                objectName: "recognizedText"
                readOnly: true
                selectByMouse: true
                text: state.text
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: sheet.palette.inkPrimary
                Accessible.name: "识别的文字"
            }
        }
        StorybookSecondaryButton {
            visible: state.text !== ""
            text: "复制文字"
            Accessible.name: text
            onClicked: state.copyText()
        }
        StorybookText {
            objectName: "previewStatus"
            visible: state.status !== ""
            text: state.status
            textFormat: Text.PlainText
            font.pixelSize: StorybookStyle.calloutSize
            color: sheet.palette.inkSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
