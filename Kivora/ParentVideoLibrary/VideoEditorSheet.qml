import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentVideoLibrary

// The sheet "添加视频网址" / "编辑视频": free viewing, the address with its checked preview,
// name, tags, duration and cover, and the save row. Its state is the editor the screen made
// for the route; the sheet drops it when it closes.
StorybookSheet {
    id: root
    objectName: "videoEditorSheet"

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    property LibraryVideoEditor editor: null
    // A typed duration for web videos, a read-only clock for a vault video that has one.
    readonly property bool hasDurationRow: editor !== null && (editor.showsDurationField || editor.durationClock !== "")

    function openFor(model) {
        editor = model
        open()
    }

    width: 600
    height: Math.min(implicitHeight, parent ? parent.height - 40 : implicitHeight)
    padding: 20
    anchors.centerIn: parent
    onClosed: {
        preview.source = ""
        if (editor) {
            editor.disappear()
            editor.destroy()
        }
        editor = null
    }

    Connections {
        target: root.editor
        function onDismissed() { root.close() }
        // A new player gets a new view.
        function onPreviewChanged() {
            preview.source = ""
            if (root.editor.preview)
                preview.setSource("qrc:/qt/qml/Kivora/WebVideo/LibraryWebView.qml", { "player": root.editor.preview })
        }
    }

    background: Rectangle {
        radius: 18
        color: root.kivoraPalette.card
        border.color: root.kivoraPalette.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 12
        enabled: root.editor !== null

        // The form scrolls when the window is too low for it; the message and the buttons
        // stay in view.
        ScrollView {
            id: formScroll
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: form.implicitHeight
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                id: form
                width: formScroll.availableWidth
                spacing: 12

                StorybookText {
                    text: root.editor ? root.editor.title : ""
                    font.pixelSize: StorybookStyle.titleSize
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                StorybookSwitch {
                    objectName: "freeToggle"
                    text: "免费观看"
                    checked: root.editor ? root.editor.free : false
                    onToggled: root.editor.free = checked
                }

                RowLayout {
                    visible: root.editor !== null && root.editor.showsAddress
                    Layout.fillWidth: true
                    spacing: 8

                    StorybookTextField {
                        objectName: "addressField"
                        Layout.fillWidth: true
                        placeholderText: "HTTPS 视频地址或抖音分享文字"
                        Accessible.name: placeholderText
                        text: root.editor ? root.editor.address : ""
                        onTextEdited: root.editor.address = text
                    }
                    StorybookSecondaryButton {
                        objectName: "checkAddressButton"
                        text: root.editor && root.editor.resolving ? "正在解析…" : "预览并检查"
                        enabled: root.editor !== null && !root.editor.resolving
                        onClicked: root.editor.previewAddress()
                    }
                }

                Loader {
                    id: preview
                    objectName: "editorPreview"
                    visible: root.editor !== null && root.editor.preview !== null
                    Layout.fillWidth: true
                    Layout.preferredHeight: 220
                    Layout.minimumHeight: 150
                    Layout.maximumHeight: 260
                }
                RowLayout {
                    visible: root.editor !== null && root.editor.preview !== null
                    spacing: 6

                    BusyIndicator {
                        visible: root.editor !== null && root.editor.preview !== null && root.editor.previewStatus === ""
                        running: visible
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                    }
                    StorybookText {
                        objectName: "previewStatus"
                        visible: text !== ""
                        text: root.editor ? root.editor.previewStatus : ""
                        font.pixelSize: StorybookStyle.calloutSize
                        color: root.editor && root.editor.preview && root.editor.preview.notice !== ""
                               ? "orange" : root.kivoraPalette.inkSecondary
                        Accessible.name: text
                    }
                }

                GridLayout {
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 10
                    Layout.fillWidth: true

                    // Each field carries its label's name for a screen reader.
                    StorybookText { text: "名称"; color: root.kivoraPalette.inkPrimary; Accessible.ignored: true; Accessible.name: "" }
                    StorybookTextField {
                        objectName: "nameField"
                        Layout.fillWidth: true
                        placeholderText: "视频名称"
                        Accessible.name: "名称"
                        text: root.editor ? root.editor.name : ""
                        onTextEdited: root.editor.name = text
                    }

                    StorybookText { text: "标签"; color: root.kivoraPalette.inkPrimary; Accessible.ignored: true; Accessible.name: "" }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: Math.max(noTags.implicitHeight, tagButton.implicitHeight)

                        StorybookText {
                            id: noTags
                            visible: root.editor !== null && root.editor.tags.length === 0
                            text: "尚未创建标签"
                            color: root.kivoraPalette.inkSecondary
                        }
                        StorybookSecondaryButton {
                            id: tagButton
                            visible: root.editor !== null && root.editor.tags.length > 0
                            text: root.editor ? root.editor.tagLabel : ""
                            Accessible.name: "选择标签"
                            onClicked: tagChooser.visible ? tagChooser.close() : tagChooser.open()

                            Popup {
                                id: tagChooser
                                objectName: "tagChooser"
                                SheetFocus.enabled: true
                                y: tagButton.height + 4
                                width: 220
                                height: Math.min((root.editor ? root.editor.tags.length : 0) * 30 + 24, 280)

                                ScrollView {
                                    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
                                    // the control that has it.
                                    Accessible.ignored: true
                                    anchors.fill: parent
                                    contentWidth: availableWidth

                                    ColumnLayout {
                                        width: parent.width
                                        spacing: 10

                                        Repeater {
                                            model: root.editor ? root.editor.tags : []
                                            delegate: CheckBox {
                                                required property var modelData
                                                text: modelData.name
                                                checked: modelData.chosen
                                                Accessible.name: modelData.name
                                                onToggled: root.editor.setTagChosen(modelData.id, checked)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }

                    StorybookText {
                        visible: root.hasDurationRow
                        text: "时长"
                        color: root.kivoraPalette.inkPrimary
                        Accessible.ignored: true
                        Accessible.name: ""
                    }
                    Item {
                        visible: root.hasDurationRow
                        Layout.fillWidth: true
                        implicitHeight: Math.max(durationField.implicitHeight, durationClock.implicitHeight)

                        StorybookTextField {
                            id: durationField
                            objectName: "durationField"
                            visible: root.editor !== null && root.editor.showsDurationField
                            width: parent.width
                            placeholderText: "秒，可留空"
                            Accessible.name: "时长"
                            text: root.editor ? root.editor.seconds : ""
                            onTextEdited: root.editor.seconds = text
                        }
                        StorybookText {
                            id: durationClock
                            visible: root.editor !== null && !root.editor.showsDurationField && root.editor.durationClock !== ""
                            text: root.editor ? root.editor.durationClock : ""
                            color: root.kivoraPalette.inkPrimary
                        }
                    }

                    StorybookText { text: "封面"; color: root.kivoraPalette.inkPrimary }
                    RowLayout {
                        spacing: 10

                        Image {
                            objectName: "coverThumbnail"
                            visible: source !== ""
                            Layout.preferredWidth: 64
                            Layout.preferredHeight: 40
                            source: root.editor ? root.editor.coverSource : ""
                            sourceSize: Qt.size(128, 80)
                            fillMode: Image.PreserveAspectFit
                            clip: true
                            Accessible.ignored: true
                        }
                        StorybookSecondaryButton {
                            text: "选择图片"
                            onClicked: coverChooser.open()
                        }
                    }
                }

            }
        }

        StorybookText {
            objectName: "editorError"
            visible: text !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.editor ? root.editor.error : ""
            color: "red"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                text: "取消"
                onClicked: root.editor.dismiss()
            }
            StorybookPrimaryButton {
                objectName: "saveVideoButton"
                text: root.editor && root.editor.saving ? "保存中…" : "保存"
                Accessible.name: "保存"
                enabled: root.editor !== null && root.editor.canSave
                onClicked: root.editor.save()
            }
        }
    }

    DesktopFileDialog {
        id: coverChooser
        startIn: DesktopFileChooser.Pictures
        title: "选择图片"
        fileMode: FileDialog.OpenFile
        nameFilters: ["图片 (*.jpg *.jpeg *.png *.heic *.heif *.gif *.bmp *.webp *.tif *.tiff)"]
        onAccepted: root.editor.importCover(selectedFile)
    }
}
