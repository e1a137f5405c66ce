import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Files

// One child's study files: the header with the add button, the search field and tag
// picker, the status line, then the cards in a grid (or the empty-state card). The child's
// files page (`managing` false) and the parent centre's study-file section (`managing` true)
// differ only in the title, the add button's text, the empty text and the remove buttons.
Rectangle {
    id: root

    required property string profileId
    property bool managing: false
    readonly property var palette: EnvironmentValues.kivoraPalette
    readonly property alias model: page
    // The removal waiting for confirmation, and the file whose tags are being edited.
    property string removing: ""
    property string editingTags: ""

    objectName: "childFilesPage"
    implicitHeight: 640
    gradient: Gradient {
        GradientStop { position: 0.0; color: root.palette.canvasGradientTop }
        GradientStop { position: 1.0; color: root.palette.canvasGradientBottom }
    }

    ChildFilesModel {
        id: page
        profileId: root.profileId
        managing: root.managing
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            spacing: 12
            StorybookIconMedallion { icon: "folder.fill"; color: root.palette.brandGold; size: 44 }
            StorybookText {
                text: page.title
                font.pixelSize: StorybookStyle.largeTitleSize
                font.bold: true
                color: root.palette.inkPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
            StorybookPrimaryButton {
                objectName: "addFilesButton"
                text: page.addTitle
                enabled: page.canAdd
                Accessible.name: text
                onClicked: picker.open()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: toolbar.implicitHeight + 24
            radius: 18
            color: root.palette.card
            border.color: root.palette.cardBorder
            RowLayout {
                id: toolbar
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                SymbolIcon { name: "magnifyingglass"; color: root.palette.inkMuted; Accessible.ignored: true }
                StorybookTextField {
                    objectName: "fileSearchField"
                    Layout.fillWidth: true
                    // In the page's size, not the learning window's larger one.
                    font.pixelSize: StorybookStyle.title3Size
                    placeholderText: "搜索文件名"
                    Accessible.name: "搜索文件名"
                    onTextChanged: page.query = text
                }
                MenuPicker {
                    id: tagPicker
                    objectName: "tagFilterPicker"
                    Layout.maximumWidth: 200
                    font.pixelSize: StorybookStyle.title3Size
                    Accessible.name: "标签"
                    textRole: "label"
                    model: [{ label: "全部标签", value: "" }, { label: "未分类", value: "untagged" }]
                           .concat(page.availableTags.map(tag => ({ label: tag, value: "tag:" + tag })))
                    currentIndex: Math.max(0, model.findIndex(choice => choice.value === page.filter))
                    onActivated: index => page.filter = model[index].value
                }
            }
        }

        StorybookText {
            objectName: "filesStatusLine"
            visible: text !== ""
            text: page.statusLine
            textFormat: Text.PlainText
            color: root.palette.inkSecondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        GridView {
            id: grid
            objectName: "filesGrid"
            visible: count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page
            readonly property int columns: Math.max(1, Math.floor(width / 196))
            cellWidth: Math.floor(width / columns)
            cellHeight: cellWidth * 0.75 + (root.managing ? 150 : 116)
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Item {
                required property string fileId
                required property string name
                required property string detail
                required property bool present
                required property string location
                required property bool hasShelf
                required property string symbol
                required property bool paper
                required property real progress
                required property string arrival
                width: grid.cellWidth
                height: grid.cellHeight
                ColumnLayout {
                    visible: parent.hasShelf
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 4
                    FileCard {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        fileName: parent.parent.name
                        detail: parent.parent.detail
                        present: parent.parent.present
                        location: parent.parent.location
                        symbol: parent.parent.symbol
                        paper: parent.parent.paper
                        progress: parent.parent.progress
                        arrival: parent.parent.arrival
                        onOpened: location => {
                            previewSheet.name = parent.parent.name
                            page.preview = location
                        }
                        onEditTags: root.beginTagEditing(parent.parent.fileId)
                    }
                    StorybookCompactButton {
                        objectName: "removeFileButton"
                        visible: root.managing
                        Layout.alignment: Qt.AlignRight
                        text: "移除…"
                        accent: root.palette.brandCoral
                        Accessible.name: "移除《" + parent.parent.name + "》"
                        onClicked: root.removing = parent.parent.fileId
                    }
                }
            }
        }

        StorybookSectionHeader {
            objectName: "filesEmptyState"
            visible: grid.count === 0
            Layout.fillWidth: true
            title: page.emptyTitle
            subtitle: page.emptySubtitle
            icon: page.emptySymbol
            color: root.palette.brandGold
        }
        Item { visible: grid.count === 0; Layout.fillHeight: true }
    }

    function beginTagEditing(fileId) {
        tagSheet.fileId = fileId
        tagSheet.fileName = page.nameOf(fileId)
        tagSheet.text = page.tagTextOf(fileId)
        tagSheet.open()
    }

    DesktopFileDialog {
        id: picker
        startIn: DesktopFileChooser.Documents
        title: page.addTitle
        fileMode: FileDialog.OpenFiles
        onAccepted: page.addFiles(selectedFiles)
    }

    StorybookDialog {
        id: removal
        objectName: "fileRemovalDialog"
        readonly property var texts: root.removing !== "" ? page.removalTexts(root.removing) : ["", "", ""]
        anchors.centerIn: parent
        width: Math.min(root.width - 80, 440)
        modal: true
        visible: root.removing !== ""
        title: texts[0]
        message: texts[1]
        onClosed: root.removing = ""
        buttons: [
            StorybookSecondaryButton { text: "取消"; Accessible.name: text; onClicked: removal.close() },
            StorybookPrimaryButton {
                objectName: "confirmFileRemoval"
                text: removal.texts[2]
                color: root.palette.brandCoral
                Accessible.name: text
                onClicked: {
                    const file = root.removing
                    removal.close()
                    page.removeConfirmed(file)
                }
            }
        ]
    }

    StorybookDialog {
        objectName: "fileErrorDialog"
        anchors.centerIn: parent
        width: Math.min(root.width - 80, 440)
        modal: true
        visible: page.fileError !== ""
        title: "文件操作失败"
        message: page.fileError
        onClosed: page.clearFileError()
        buttons: [ StorybookPrimaryButton { text: "好"; Accessible.name: text; onClicked: page.clearFileError() } ]
    }

    FileTagSheet {
        id: tagSheet
        anchors.centerIn: parent
        error: page.tagError
        onSave: (fileId, text) => { if (page.saveTags(fileId, text)) tagSheet.close() }
    }

    FilePreviewSheet {
        id: previewSheet
        anchors.centerIn: parent
        width: Math.min(root.width - 40, Math.max(560, root.width * 0.8))
        height: Math.min(root.height - 40, Math.max(430, root.height * 0.8))
        path: page.preview
        visible: page.preview !== ""
        onClosed: page.preview = ""
    }
}
