import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter
import Kivora.Pairing
import Kivora.ParentAccess

// The settings window's content: locked parent settings. The locked card unlocks into the
// parent centre (after the parent-centre entry) or opens the PIN recovery form. The
// auto-lock returns to the card after two idle minutes or when the program is left, and so
// does leaving the centre or the item going away.
Item {
    id: root

    readonly property LockedParentSettingsState settings: lockState
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    // The family pairing sheet over the unlocked centre; locking closes it.
    property bool showPairing: false

    objectName: "lockedParentSettings"

    LockedParentSettingsState {
        id: lockState
    }

    ParentAutoLock {
        window: root.Window.window
        enabled: lockState.autoLockEnabled
        onLock: lockState.lock()
    }

    Component.onCompleted: MacAdmin.refresh()
    Component.onDestruction: lockState.lock()

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: root.kivoraPalette.canvasGradientTop }
            GradientStop { position: 1; color: root.kivoraPalette.canvasGradientBottom }
        }
    }

    Loader {
        objectName: "unlockedCentre"
        anchors.fill: parent
        active: lockState.unlocked
        sourceComponent: ParentCenter {
            returnTitle: "锁定家长设置"
            access: lockState.access
            onLeaveRequested: lockState.lock()
            onOpenPairingRequested: root.showPairing = true
            onQuitRequested: KivoraMacApp.quit()
        }
    }

    Connections {
        target: lockState
        function onStateChanged() {
            if (!lockState.unlocked)
                root.showPairing = false
        }
    }

    PairingSheet {
        shown: root.showPairing && lockState.unlocked
        onCloseRequested: root.showPairing = false
    }

    Item {
        objectName: "lockedCard"
        anchors.fill: parent
        anchors.margins: 24
        visible: !lockState.unlocked && !lockState.recovery

        SoftShadow {
            anchors.fill: card
            anchors.margins: -reach
            cornerRadius: card.radius
            blurRadius: 10
            verticalOffset: 4
            color: root.kivoraPalette.cardShadow
        }

        Rectangle {
            id: card
            anchors.centerIn: parent
            width: Math.min(parent.width, 394)
            height: cardColumn.implicitHeight + 64
            radius: 20
            color: root.kivoraPalette.card
            border.width: 1
            border.color: root.kivoraPalette.cardBorder

            ColumnLayout {
                id: cardColumn
                anchors.fill: parent
                anchors.margins: 32
                spacing: 14

                SymbolIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "lock.shield.fill"
                    size: 60
                    color: root.kivoraPalette.inkPrimary
                }
                StorybookText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "家长管理设置（已锁定）"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.pixelSize: 22
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                }
                StorybookText {
                    Layout.fillWidth: true
                    text: "请家长解锁后，为孩子添加档案、连接手机或调整学习设置。"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: root.kivoraPalette.inkSecondary
                }
                StorybookPrimaryButton {
                    id: unlockButton
                    objectName: "unlockButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.minimumWidth: 148
                    Layout.minimumHeight: 24
                    text: "解锁家长设置"
                    color: Qt.rgba(0.48, 0.28, 0.12, 1)
                    contentItem: RowLayout {
                        spacing: 6
                        SymbolIcon {
                            name: "lock.open.fill"
                            size: 17
                            color: unlockButton.textColor
                        }
                        StorybookText {
                            text: unlockButton.text
                            font: unlockButton.font
                            color: unlockButton.textColor
                        }
                    }
                    onClicked: lockState.unlock()
                }
                RecoverPINEntryButton {
                    Layout.alignment: Qt.AlignHCenter
                    visible: MacAdmin.usesPhoneApproval
                }
                StorybookSecondaryButton {
                    objectName: "startRecoveryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "恢复家长 PIN"
                    onClicked: lockState.startRecovery()
                }
            }
        }
    }

    Loader {
        objectName: "recoveryForm"
        anchors.fill: parent
        active: !lockState.unlocked && lockState.recovery
        sourceComponent: ScrollView {
            id: scroll
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            contentWidth: availableWidth

            ColumnLayout {
                x: (scroll.availableWidth - width) / 2
                width: Math.min(scroll.availableWidth - 48, 560)
                spacing: 16

                Item { Layout.preferredHeight: 8 }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: lockState.hasQuestion
                    spacing: 10

                    RowLayout {
                        spacing: 10
                        StorybookSwitch {
                            objectName: "useQuestionSwitch"
                            checked: lockState.useQuestion
                            Accessible.name: "使用安全问题与已绑定的家长指纹"
                            onToggled: lockState.useQuestion = checked
                        }
                        StorybookText {
                            text: "使用安全问题与已绑定的家长指纹"
                            color: root.kivoraPalette.inkPrimary
                        }
                    }
                    StorybookText {
                        objectName: "recoveryQuestion"
                        Layout.fillWidth: true
                        visible: lockState.useQuestion
                        text: lockState.question
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: root.kivoraPalette.inkPrimary
                    }
                    TextField {
                        objectName: "安全问题答案"
                        Layout.fillWidth: true
                        visible: lockState.useQuestion
                        placeholderText: "安全问题答案"
                        SecretField.name: "安全问题答案"
                        echoMode: TextInput.Password
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                        text: lockState.answer
                        onTextEdited: lockState.answer = text
                    }
                }

                PINEditor {
                    Layout.fillWidth: true
                    // A damaged record stood for a parent PIN: only its reset path can help.
                    configured: MacAdmin.configured || MacAdmin.damaged
                    recovery: true
                    keypad: true
                    committer: lockState
                }

                StorybookSecondaryButton {
                    objectName: "cancelRecoveryButton"
                    text: "取消"
                    onClicked: lockState.cancelRecovery()
                }
            }
        }
    }
}
