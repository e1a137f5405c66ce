import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentVideoLibrary

// The sheet "管理标签": add, rename, move and delete the library's tags. A fresh editor each
// time it opens; a name typed but not saved is dropped by "完成".
StorybookSheet {
    id: root
    objectName: "tagEditor"

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    property TagEditorModel editor: null

    width: 540
    height: 375
    padding: 20
    anchors.centerIn: parent
    onAboutToShow: editor = editorComponent.createObject(root)
    onClosed: {
        if (editor)
            editor.destroy()
        editor = null
    }

    Component {
        id: editorComponent
        TagEditorModel {}
    }

    background: Rectangle {
        radius: 18
        color: root.kivoraPalette.card
        border.color: root.kivoraPalette.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            StorybookText {
                text: "管理标签"
                font.pixelSize: StorybookStyle.titleSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.Heading
            }
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                text: "完成"
                onClicked: root.close()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            StorybookTextField {
                id: nameField
                Layout.fillWidth: true
                placeholderText: "标签名称"
                Accessible.name: "标签名称"
                text: root.editor ? root.editor.name : ""
                onTextEdited: root.editor.name = text
            }
            StorybookPrimaryButton {
                text: root.editor && root.editor.renaming ? "保存" : "添加"
                enabled: nameField.text.trim() !== ""
                onClicked: root.editor.saveName()
            }
            StorybookSecondaryButton {
                visible: root.editor !== null && root.editor.renaming
                text: "取消编辑"
                onClicked: root.editor.cancelRename()
            }
        }

        ListView {
            id: tagList
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            model: root.editor ? root.editor.tags : []

            delegate: RowLayout {
                required property var modelData
                required property int index

                width: tagList.width
                spacing: 6

                StorybookText {
                    Layout.fillWidth: true
                    text: modelData.name
                    color: root.kivoraPalette.inkPrimary
                    elide: Text.ElideRight
                }
                StorybookSecondaryButton {
                    text: "上移"
                    Accessible.description: modelData.name
                    enabled: index > 0
                    onClicked: root.editor.moveTag(modelData.id, -1)
                }
                StorybookSecondaryButton {
                    text: "下移"
                    Accessible.description: modelData.name
                    enabled: index < tagList.count - 1
                    onClicked: root.editor.moveTag(modelData.id, 1)
                }
                StorybookSecondaryButton {
                    text: "改名"
                    Accessible.description: modelData.name
                    onClicked: root.editor.beginRename(modelData.id)
                }
                StorybookSecondaryButton {
                    text: "删除"
                    Accessible.description: modelData.name
                    onClicked: root.editor.deleteTag(modelData.id)
                }
            }
        }

        StorybookText {
            objectName: "tagEditorMessage"
            visible: root.editor !== null && root.editor.message !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.editor ? root.editor.message : ""
            color: root.kivoraPalette.brandCoral
        }
    }
}
