import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// The form of one gift in the catalogue sheet: a group titled with the gift's name
// ("新礼品" while it has none) that opens by itself for a gift without a name; inside, the
// name, the description, price and stock, the picture (chosen in the desktop's file dialog
// and kept as a small JPEG), and "下架礼品". Every change goes into the working copy.
ColumnLayout {
    id: root

    required property string modelData
    required property RewardCatalogEditor editor
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    // The gift as it stands in the working copy, read again after every edit.
    readonly property var gift: editor.gifts[editor.giftIDs.indexOf(modelData)] || ({})
    property bool expanded: false

    objectName: "giftForm"
    spacing: 6

    Component.onCompleted: expanded = gift.name === ""

    DesktopFileDialog {
        id: pictureDialog
        startIn: DesktopFileChooser.Pictures
        objectName: "giftPictureDialog"
        title: "选择礼品图片"
        fileMode: FileDialog.OpenFile
        currentFolder: root.editor.pictureFolder
        nameFilters: ["图片 (*.jpg *.jpeg *.png *.gif *.bmp *.webp *.tif *.tiff *.heic)"]
        onAccepted: root.editor.importGiftPicture(root.modelData, selectedFile)
    }

    StorybookCompactButton {
        Layout.fillWidth: true
        text: (root.expanded ? "▾ " : "▸ ") + root.gift.title
        Accessible.name: root.gift.title
        onClicked: root.expanded = !root.expanded
    }

    ColumnLayout {
        visible: root.expanded
        Layout.fillWidth: true
        Layout.leftMargin: 16
        spacing: 6

        StorybookTextField {
            objectName: "giftNameField"
            Layout.fillWidth: true
            placeholderText: "礼品名称"
            Accessible.name: "礼品名称"
            text: root.gift.name
            onTextChanged: root.editor.setGiftName(root.modelData, text)
        }
        StorybookTextArea {
            objectName: "giftDescriptionEditor"
            Layout.fillWidth: true
            Layout.minimumHeight: 2 * font.pixelSize * 1.6
            Layout.maximumHeight: 6 * font.pixelSize * 1.6
            placeholderText: "礼品介绍（可选）"
            Accessible.name: "礼品介绍（可选）"
            wrapMode: TextEdit.Wrap
            text: root.gift.details
            onTextChanged: if (activeFocus) root.editor.setGiftDetails(root.modelData, text)
        }
        ParentStepper {
            Layout.fillWidth: true
            name: "价格"
            label: root.gift.priceText
            value: root.gift.price
            from: 1
            to: 100000
            onStepped: next => root.editor.setGiftPrice(root.modelData, next)
        }
        ParentStepper {
            Layout.fillWidth: true
            name: "总配额"
            label: root.gift.stockText
            value: root.gift.stock
            to: 10000
            onStepped: next => root.editor.setGiftStock(root.modelData, next)
        }
        Image {
            visible: root.gift.picture !== ""
            Layout.preferredHeight: 110
            Layout.preferredWidth: 110
            fillMode: Image.PreserveAspectFit
            source: root.gift.picture
            Accessible.ignored: true
        }
        StorybookSecondaryButton {
            visible: root.gift.picture !== ""
            text: "移除图片"
            onClicked: root.editor.removeGiftPicture(root.modelData)
        }
        StorybookSecondaryButton {
            text: "选择礼品图片…"
            onClicked: pictureDialog.open()
        }
        StorybookText {
            visible: text !== ""
            Layout.fillWidth: true
            text: root.gift.problem
            wrapMode: Text.Wrap
            color: "red"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        StorybookSecondaryButton {
            text: "下架礼品"
            onClicked: root.editor.removeGift(root.modelData)
        }
    }
}
