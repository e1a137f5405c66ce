import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.App

// The parent centre's first-run page: the parents' two set-up steps (the first parent PIN,
// typed twice; a child's profile with nickname and grade, listing `profiles`) and the way
// to the settings window. The centre's header carries the way back.
Item {
    id: root

    property var profiles
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    property int grade: 1

    objectName: "parentSetupPage"

    ParentSetup {
        id: setup
        onParentPINSaved: {
            pinField.text = ""
            confirmationField.text = ""
        }
        onChildAdded: {
            nicknameField.text = ""
            root.grade = 1
        }
    }

    Rectangle {
        anchors.fill: parent
        color: root.kivoraPalette.canvas
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            x: (scroll.availableWidth - width) / 2
            width: Math.min(scroll.availableWidth - 64, 720)
            spacing: 20

            Item { Layout.preferredHeight: 12 }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                StorybookText {
                    Layout.fillWidth: true
                    text: "家长管理"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.pixelSize: StorybookStyle.largeTitleSize
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                }
                StorybookSecondaryButton {
                    objectName: "settingsWindowButton"
                    text: "设置…"
                    onClicked: KivoraMacApp.openSettings()
                }
            }

            StorybookCard {
                Layout.fillWidth: true
                accent: root.kivoraPalette.brandWarm
                padding: 18

                ColumnLayout {
                    spacing: 12
                    StorybookSectionHeader {
                        Layout.fillWidth: true
                        title: "设置家长密码（PIN）"
                        subtitle: MacAdmin.configured ? "家长 PIN 已设置。" : "4–6 位数字，进入家长管理时需要输入。"
                        icon: "lock.shield"
                        color: root.kivoraPalette.brandWarm
                    }
                    GridLayout {
                        visible: !MacAdmin.configured
                        columns: 2
                        columnSpacing: 12
                        rowSpacing: 10
                        StorybookText { text: "家长 PIN"; color: root.kivoraPalette.inkPrimary }
                        TextField {
                            id: pinField
                            objectName: "newParentPIN"
                            Layout.preferredWidth: 200
                            echoMode: TextInput.Password
                            inputMethodHints: Qt.ImhDigitsOnly
                            maximumLength: 6
                            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                            SecretField.name: "家长 PIN"
                        }
                        StorybookText { text: "再输入一次"; color: root.kivoraPalette.inkPrimary }
                        TextField {
                            id: confirmationField
                            objectName: "confirmParentPIN"
                            Layout.preferredWidth: 200
                            echoMode: TextInput.Password
                            inputMethodHints: Qt.ImhDigitsOnly
                            maximumLength: 6
                            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                            SecretField.name: "再输入一次家长 PIN"
                            onAccepted: setup.setParentPIN(pinField.text, confirmationField.text)
                        }
                    }
                    StorybookPrimaryButton {
                        objectName: "saveParentPINButton"
                        visible: !MacAdmin.configured
                        enabled: !setup.busy
                        text: "保存家长 PIN"
                        onClicked: setup.setParentPIN(pinField.text, confirmationField.text)
                    }
                }
            }

            StorybookCard {
                Layout.fillWidth: true
                accent: root.kivoraPalette.brandMint
                padding: 18

                ColumnLayout {
                    spacing: 12
                    StorybookSectionHeader {
                        Layout.fillWidth: true
                        title: "添加孩子的档案"
                        icon: "book.fill"
                        color: root.kivoraPalette.brandMint
                    }
                    Repeater {
                        model: root.profiles
                        RowLayout {
                            required property string profileID
                            required property string name
                            required property string gradeText
                            spacing: 12
                            ChildAvatarButton {
                                profileID: parent.profileID
                                size: 36
                                showsLabel: true
                            }
                            StorybookText {
                                text: parent.name + " · " + parent.gradeText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                color: root.kivoraPalette.inkPrimary
                            }
                        }
                    }
                    RowLayout {
                        spacing: 12
                        StorybookText { text: "孩子昵称"; color: root.kivoraPalette.inkPrimary }
                        TextField {
                            id: nicknameField
                            objectName: "childNickname"
                            Layout.preferredWidth: 240
                            Accessible.name: "孩子昵称"
                        }
                    }
                    StorybookSegmentedPicker {
                        objectName: "gradePicker"
                        Accessible.name: "年级"
                        options: [1, 2, 3, 4, 5, 6]
                        title: function (option) { return option + " 年级" }
                        selection: root.grade
                        onActivated: function (option) { root.grade = option }
                    }
                    StorybookPrimaryButton {
                        objectName: "createProfileButton"
                        enabled: nicknameField.text.trim() !== ""
                        text: "创建本机档案"
                        onClicked: setup.addChild(nicknameField.text, root.grade)
                    }
                }
            }

            StorybookText {
                objectName: "setupMessage"
                Layout.fillWidth: true
                visible: text !== ""
                text: setup.message
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: root.kivoraPalette.brandCoral
                wrapMode: Text.Wrap
            }

            Item { Layout.preferredHeight: 12 }
        }
    }
}
