import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Kivora.DesignSystem

// The avatar chooser of one profile, as a sheet: the four preset animals (the shown one
// ringed) and "选择照片…", which opens the desktop's file dialog for one picture. A choice
// is stored in the profile at once and closes the sheet; a failure shows its sentence and
// keeps the sheet open; a cancelled file dialog changes nothing.
StorybookSheet {
    id: root

    required property string profileID
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    objectName: "childAvatarPicker"
    anchors.centerIn: Overlay.overlay
    padding: 24

    onOpened: chooser.clearProblem()

    ChildAvatarChooser {
        id: chooser
        profileID: root.profileID
    }

    DesktopFileDialog {
        id: photoDialog
        startIn: DesktopFileChooser.Pictures
        title: "选择照片"
        fileMode: FileDialog.OpenFile
        nameFilters: ["图片 (*.jpg *.jpeg *.png *.gif *.bmp *.webp *.tif *.tiff *.heic)"]
        onAccepted: {
            if (chooser.finishImport(selectedFile))
                root.close()
        }
    }

    background: Rectangle {
        radius: 16
        color: root.kivoraPalette.canvas
        border.color: root.kivoraPalette.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 16

        RowLayout {
            spacing: 12
            ChildAvatarView {
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                avatar: chooser.avatar
            }
            StorybookText {
                text: chooser.name + "的头像"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font.pixelSize: StorybookStyle.title3Size
                font.bold: true
                color: root.kivoraPalette.inkPrimary
            }
        }

        RowLayout {
            spacing: 12
            Repeater {
                model: chooser.presets
                AbstractButton {
                    id: tile
                    required property var modelData
                    readonly property bool selected: chooser.avatarName === modelData.name
                    objectName: "presetTile-" + modelData.name
                    padding: 8
                    checkable: false
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.name
                    Accessible.checkable: true
                    Accessible.checked: selected
                    onClicked: {
                        if (chooser.choose(modelData.avatar))
                            root.close()
                    }
                    background: Rectangle {
                        radius: 12
                        color: root.kivoraPalette.card
                        border.width: tile.selected ? 3 : 1
                        border.color: tile.selected ? root.kivoraPalette.brandPrimary : root.kivoraPalette.cardBorder
                    }
                    contentItem: ColumnLayout {
                        spacing: 6
                        Item {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: 72
                            implicitHeight: 72
                            ChildAvatarView {
                                anchors.fill: parent
                                anchors.margins: 4
                                avatar: tile.modelData.avatar
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: tile.selected
                                radius: width / 2
                                color: "transparent"
                                border.width: 2
                                border.color: root.kivoraPalette.brandPrimary
                            }
                        }
                        StorybookText {
                            Layout.alignment: Qt.AlignHCenter
                            text: tile.modelData.name
                            color: root.kivoraPalette.inkPrimary
                        }
                    }
                }
            }
        }

        RowLayout {
            visible: chooser.problem !== ""
            spacing: 6
            SymbolIcon {
                name: "exclamationmark.circle"
                color: root.kivoraPalette.brandCoral
            }
            StorybookText {
                objectName: "avatarProblem"
                text: chooser.problem
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: root.kivoraPalette.brandCoral
                wrapMode: Text.Wrap
                Layout.maximumWidth: 360
            }
        }

        RowLayout {
            Layout.fillWidth: true
            StorybookPrimaryButton {
                objectName: "choosePhotoButton"
                text: "选择照片…"
                onClicked: photoDialog.open()
            }
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                text: "取消"
                onClicked: root.close()
            }
        }
    }
}
