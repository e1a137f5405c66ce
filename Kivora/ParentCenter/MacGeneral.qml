import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentAccess
import Kivora.Migration
import Kivora.Pairing

// The "安全与系统" section: how the parent centre is entered, the parent's fingerprint,
// the login item, the learning lock, the recovery question and the parent PIN. With
// `setup` it is the first-run page on which the parent sets the first PIN. Every switch
// shows the stored state: a refused verification leaves it as it was.
ScrollView {
    id: root
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
    // the control that has it.
    Accessible.ignored: true

    // First-run page: the intro, the PIN and the ways on, instead of the four sections.
    property bool setup: false
    // Opens the centre's pairing page; the "连接家人" button shows only when given.
    property var openPairing: null
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property MacGeneralState general: pageState
    readonly property color problemRed: "#D32F2F"
    readonly property color adviceOrange: "#E8710A"

    // Told once the first parent PIN exists (first-run page).
    signal didInitialize()
    // "退出 Kivora" of the first setup: the host ends the program.
    signal quitRequested()

    objectName: "macGeneral"
    contentWidth: availableWidth
    // The page's margins scroll too: the last row comes fully into view, never under the edge.
    contentHeight: pageColumn.implicitHeight + 48
    // The page's texts read in the desktop's font; so do its fields and switches, also
    // inside the learning window, whose controls read in the larger learning font.
    font: Qt.application.font

    MacGeneralState {
        id: pageState
        pairing: MacPairing
        setup: root.setup
        onDidInitialize: root.didInitialize()
    }

    Component.onCompleted: pageState.appear()
    Component.onDestruction: pageState.disappear()

    // The person may have switched the login item in the desktop's settings meanwhile.
    Connections {
        target: Qt.application
        function onStateChanged() { pageState.readLoginStatus() }
    }

    ColumnLayout {
        id: pageColumn
        x: 24
        y: 24
        width: Math.max(0, Math.min(680, root.availableWidth - 48))
        spacing: 16

        // On the first-run page, a new computer may take its data from the old one instead.
        MacMigrationEntry {
            visible: root.setup
            setup: true
            Layout.fillWidth: true
        }

        StorybookText {
            objectName: "setupIntro"
            visible: root.setup
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "先设置家长 PIN。以后退出应用或修改设置时会用到它。"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: 17
            color: root.kivoraPalette.inkPrimary
        }

        StorybookCard {
            objectName: "verificationSection"
            visible: !root.setup
            Layout.fillWidth: true
            padding: 18

            ColumnLayout {
                // The card's width, so that long texts wrap inside it and fields fill it.
                width: parent.width
                spacing: 12
                StorybookSectionHeader {
                    Layout.fillWidth: true
                    title: "家长验证"
                    icon: "lock.shield"
                    color: root.kivoraPalette.brandWarm
                }
                RowLayout {
                    visible: pageState.entryMethodLoaded
                    spacing: 12
                    StorybookText {
                        text: "进入管理中心"
                        color: root.kivoraPalette.inkPrimary
                    }
                    StorybookSegmentedPicker {
                        objectName: "entryMethodPicker"
                        Accessible.name: "进入管理中心"
                        enabled: !pageState.entryChanging
                        options: [false, true]
                        title: function (option) {
                            return option ? "家长手机同意" : "仅输入 PIN"
                        }
                        selection: pageState.phoneApproval
                        onActivated: function (option) {
                            // The picker shows the stored method; a refused change shows it again.
                            selection = Qt.binding(() => pageState.phoneApproval)
                            if (option !== pageState.phoneApproval)
                                pageState.startEntryChange(option)
                        }
                    }
                }
                RowLayout {
                    objectName: "pairingCheck"
                    visible: pageState.entryChanging
                    spacing: 8
                    BusyIndicator {
                        running: pageState.entryChanging
                        Layout.preferredWidth: 24
                        Layout.preferredHeight: 24
                    }
                    StorybookText {
                        text: "正在核对家庭配对…"
                        color: root.kivoraPalette.inkSecondary
                    }
                }
                StorybookText {
                    objectName: "phoneNote"
                    visible: pageState.entryMethodLoaded && pageState.phoneApproval
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font.pixelSize: StorybookStyle.calloutSize
                    text: "每次进入时，请在已配对的家长 iPhone 上同意申请。两台设备都需要联网。"
                    color: root.kivoraPalette.inkSecondary
                }
                StorybookText {
                    objectName: "entryProblem"
                    visible: text !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: pageState.entryProblem
                    color: root.problemRed
                }
                StorybookSwitch {
                    id: touchSwitch
                    objectName: "touchSwitch"
                    text: "允许使用家长指纹验证退出等其他操作"
                    checked: MacAdmin.touchEnabled
                    onToggled: {
                        const wanted = checked
                        checked = Qt.binding(() => MacAdmin.touchEnabled)
                        MacAdmin.switchTouch(wanted)
                    }
                }
            }
        }

        StorybookCard {
            objectName: "startupSection"
            visible: !root.setup
            Layout.fillWidth: true
            padding: 18

            ColumnLayout {
                // The card's width, so that long texts wrap inside it and fields fill it.
                width: parent.width
                spacing: 12
                StorybookSectionHeader {
                    Layout.fillWidth: true
                    title: "启动"
                    icon: "power"
                    color: root.kivoraPalette.brandMint
                }
                StorybookText {
                    objectName: "administratorAdvice"
                    visible: pageState.administratorAccount
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "当前登录的系统用户是管理员账户；正式交给孩子单独使用时，建议在桌面的用户设置中为孩子使用标准用户账户。"
                    color: root.adviceOrange
                }
                RowLayout {
                    spacing: 12
                    StorybookText {
                        Layout.fillWidth: true
                        text: "登录时自动启动 Kivora"
                        color: root.kivoraPalette.inkPrimary
                    }
                    StorybookText {
                        objectName: "loginStatus"
                        text: pageState.loginStatusText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: root.kivoraPalette.inkSecondary
                    }
                }
                StorybookSecondaryButton {
                    objectName: "approveLoginItemButton"
                    visible: pageState.loginAction === MacGeneralState.Approve
                    text: "打开桌面的自动启动设置"
                    onClicked: pageState.startApproveLoginItem()
                }
                StorybookSecondaryButton {
                    objectName: "registerLoginItemButton"
                    visible: pageState.loginAction === MacGeneralState.Register
                    text: "重新添加自动启动项"
                    onClicked: pageState.registerLoginItem()
                }
            }
        }

        StorybookCard {
            objectName: "learningLockSection"
            visible: !root.setup
            Layout.fillWidth: true
            padding: 18

            ColumnLayout {
                // The card's width, so that long texts wrap inside it and fields fill it.
                width: parent.width
                spacing: 12
                StorybookSectionHeader {
                    Layout.fillWidth: true
                    title: "学习锁定"
                    icon: "lock.fill"
                    color: root.kivoraPalette.brandCoral
                }
                StorybookSwitch {
                    objectName: "learningLockSwitch"
                    text: "打开 Kivora 时锁定学习窗口"
                    enabled: pageState.learningLockSwitchable
                    checked: LearningLock.enabled
                    onToggled: {
                        const wanted = checked
                        checked = Qt.binding(() => LearningLock.enabled)
                        LearningLock.startSetEnabled(wanted)
                    }
                }
                StorybookText {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font.pixelSize: StorybookStyle.calloutSize
                    text: "锁定时学习窗口占满屏幕，盖住面板和任务栏，其他屏幕变黑；Alt+Tab、Super 等切换窗口的快捷键不起作用（Wayland 桌面上仍可用）。点主窗口底部的「家长解锁」可临时返回桌面。"
                    color: root.kivoraPalette.inkSecondary
                }
                StorybookSecondaryButton {
                    objectName: "restoreLockButton"
                    visible: pageState.offersLockRestore
                    text: "立即恢复学习锁定"
                    onClicked: LearningLock.lock()
                }
            }
        }

        StorybookCard {
            objectName: "recoverySection"
            visible: !root.setup
            Layout.fillWidth: true
            padding: 18

            ColumnLayout {
                // The card's width, so that long texts wrap inside it and fields fill it.
                width: parent.width
                spacing: 12
                StorybookSectionHeader {
                    Layout.fillWidth: true
                    title: "本机安全问题"
                    icon: "key.fill"
                    color: root.kivoraPalette.brandGold
                }
                StorybookTextField {
                    objectName: "questionField"
                    Layout.fillWidth: true
                    placeholderText: "家长自定义的问题"
                    Accessible.name: "家长自定义的问题"
                    text: pageState.question
                    onTextEdited: pageState.question = text
                }
                StorybookTextField {
                    objectName: "answerField"
                    Layout.fillWidth: true
                    placeholderText: "答案"
                    SecretField.name: "答案"
                    echoMode: TextInput.Password
                    text: pageState.answer
                    onTextEdited: pageState.answer = text
                }
                StorybookSecondaryButton {
                    objectName: "saveRecoveryButton"
                    text: "保存安全问题"
                    enabled: pageState.canSaveRecovery
                    onClicked: pageState.startSaveRecovery()
                }
            }
        }

        StorybookText {
            objectName: "pinSyncProblem"
            visible: pageState.pinSyncProblem !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: "PIN 同步失败：" + pageState.pinSyncProblem
            color: root.kivoraPalette.inkPrimary
        }

        StorybookText {
            objectName: "loginMessage"
            visible: MacAdmin.loginMessage !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: MacAdmin.loginMessage
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: root.kivoraPalette.inkPrimary
        }

        ColumnLayout {
            objectName: "recordProblem"
            visible: MacAdmin.problem !== ""
            spacing: 8
            StorybookText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: MacAdmin.problem
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: root.kivoraPalette.inkPrimary
            }
            StorybookSecondaryButton {
                objectName: "rereadKeychainButton"
                text: "重新读取钥匙串"
                onClicked: MacAdmin.refresh()
            }
        }

        PINEditor {
            objectName: "pinEditor"
            visible: MacAdmin.problem === ""
            Layout.fillWidth: true
            configured: MacAdmin.configured
            // The first-run page never offers "忘记 PIN".
            recovery: !root.setup
            keypad: true
            committer: pageState.pinCommitter
        }

        RowLayout {
            visible: root.setup
            spacing: 12
            StorybookSecondaryButton {
                objectName: "connectFamilyButton"
                visible: root.openPairing !== null
                text: "连接家人"
                onClicked: root.openPairing()
            }
            StorybookSecondaryButton {
                objectName: "quitButton"
                text: "退出 Kivora"
                onClicked: root.quitRequested()
            }
        }

        Item { Layout.preferredHeight: 12 }
    }
}
