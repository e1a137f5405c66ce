import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter
import Kivora.Pairing

// The "孩子档案与学习" section: the chosen profile with its learning settings and sign-in
// PIN, the creation of a local profile, and the household children waiting to be linked.
ScrollView {
    id: root
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
    // the control that has it.
    Accessible.ignored: true

    required property ParentManagementCenter centre
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property ParentChildProfiles page: pageModel

    contentWidth: availableWidth
    // The page's margins scroll too: the last row comes fully into view, never under the edge.
    contentHeight: pageColumn.implicitHeight + 48

    ParentChildProfiles {
        id: pageModel
        centre: root.centre
        pairing: MacPairing
    }

    ColumnLayout {
        id: pageColumn
        x: 24
        y: 24
        width: Math.max(0, Math.min(640, root.availableWidth - 48))
        spacing: 18

        ColumnLayout {
            objectName: "profilesSection"
            visible: pageModel.hasCatalog && pageModel.profileIDs.length > 0
            spacing: 8

            StorybookText {
                text: "孩子档案"
                font.pixelSize: 18
                font.bold: true
                color: root.kivoraPalette.inkPrimary
            }
            RowLayout {
                spacing: 10
                StorybookText {
                    text: "当前档案"
                    color: root.kivoraPalette.inkPrimary
                }
                MenuPicker {
                    objectName: "currentProfilePicker"
                    Layout.preferredWidth: 240
                    Accessible.name: "当前档案"
                    model: pageModel.profileNames
                    currentIndex: pageModel.profileIDs.indexOf(pageModel.selection)
                    onActivated: index => pageModel.selection = pageModel.profileIDs[index]
                }
            }
        }

        // One section per chosen profile: another choice starts it afresh.
        Repeater {
            model: pageModel.hasCatalog && pageModel.hasSelectedProfile ? [ pageModel.selection ] : []
            delegate: ProfileLearningSection {
                required property string modelData
                Layout.fillWidth: true
                profileID: modelData
            }
        }

        ColumnLayout {
            objectName: "pinSection"
            visible: pageModel.hasCatalog && pageModel.hasSelectedProfile
            spacing: 8

            StorybookText {
                text: "孩子登录 PIN 管理"
                font.pixelSize: 18
                font.bold: true
                color: root.kivoraPalette.inkPrimary
            }
            RowLayout {
                spacing: 10
                StorybookText {
                    text: "登录 PIN"
                    color: root.kivoraPalette.inkPrimary
                }
                StorybookText {
                    objectName: "pinState"
                    text: pageModel.pinState
                    color: root.kivoraPalette.inkSecondary
                }
            }
            // A fresh form each time it opens.
            Repeater {
                model: pageModel.editorOpen ? [ pageModel.editingPIN ] : []
                delegate: ChildPINEditorForm {
                    required property string modelData
                    Layout.fillWidth: true
                    profileID: modelData
                    onDismissed: pageModel.closePINEditor()
                }
            }
            StorybookSecondaryButton {
                objectName: "pinButton"
                visible: !pageModel.editorOpen
                text: pageModel.pinButtonTitle
                onClicked: pageModel.openPINEditor()
            }
        }

        ColumnLayout {
            objectName: "createSection"
            visible: pageModel.hasCatalog
            spacing: 8

            StorybookText {
                text: "创建本机档案"
                font.pixelSize: 18
                font.bold: true
                color: root.kivoraPalette.inkPrimary
            }
            StorybookTextField {
                objectName: "newNameField"
                Layout.fillWidth: true
                placeholderText: "孩子昵称"
                Accessible.name: "孩子昵称"
                text: pageModel.newName
                onTextEdited: pageModel.newName = text
            }
            StorybookSecondaryButton {
                objectName: "createButton"
                text: "创建本机档案"
                enabled: pageModel.canCreate
                onClicked: pageModel.createProfile()
            }
        }

        Repeater {
            objectName: "pendingSections"
            model: pageModel.hasCatalog ? pageModel.pending : []
            delegate: ColumnLayout {
                id: pendingSection

                required property var modelData
                required property int index

                spacing: 8
                StorybookText {
                    text: pendingSection.modelData.header
                    font.pixelSize: 18
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                }
                Repeater {
                    model: pendingSection.modelData.links
                    delegate: StorybookSecondaryButton {
                        required property var modelData
                        text: modelData.title
                        onClicked: pageModel.accept(pendingSection.index, modelData.profileID)
                    }
                }
                StorybookSecondaryButton {
                    text: "使用独立档案"
                    onClicked: pageModel.accept(pendingSection.index, "")
                }
            }
        }

        StorybookText {
            objectName: "pageError"
            Layout.fillWidth: true
            visible: text !== ""
            text: pageModel.error
            color: "red"
            wrapMode: Text.Wrap
        }
    }
}
