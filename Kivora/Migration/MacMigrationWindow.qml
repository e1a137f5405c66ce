import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Migration

// The only screen of a running move, on the old and the new computer alike. Locked, it
// shows the title, the banner with a neutral headline, the problem and the parent PIN
// form; unlocked, the controls of this computer's role. It locks again when the program
// stops being the active one; the controller locks it after more than 300 seconds without input.
ScrollView {
    id: root
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
    // the control that has it.
    Accessible.ignored: true

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property color accent: MacMigration.isSender ? kivoraPalette.brandWarm : kivoraPalette.brandMint
    readonly property bool unlocked: MacMigration.unlocked
    readonly property string headline: !unlocked ? "解锁后可查看本次迁移"
        : MacMigration.isPaused ? "已暂停"
        : MacMigration.problem !== "" ? "迁移需要处理"
        : MacMigration.status === "" ? "等待连接"
        : MacMigration.status

    objectName: "macMigrationWindow"
    contentWidth: availableWidth
    font: Qt.application.font
    background: Rectangle { color: root.kivoraPalette.canvas }

    // Locking: the program leaves the front (the idle lock is the controller's).
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state !== Qt.ApplicationActive) {
                pinField.text = ""
                MacMigration.lockWindow()
            }
        }
    }

    component SectionHeader: RowLayout {
        property string icon
        property string title
        spacing: 10
        StorybookIconMedallion {
            icon: parent.icon
            color: root.accent
            size: 32
        }
        StorybookText {
            text: parent.title
            font.pixelSize: StorybookStyle.title3Size
            font.weight: Font.DemiBold
            color: root.kivoraPalette.inkPrimary
            Accessible.role: Accessible.Heading
        }
    }

    component LabelledValue: RowLayout {
        property string label
        property string value
        spacing: 8
        StorybookText {
            text: parent.label
            color: root.kivoraPalette.inkSecondary
        }
        TextEdit {
            text: parent.value
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.bodySize
            Accessible.role: Accessible.StaticText
            Accessible.name: parent.label + " " + text
        }
    }

    Item {
        width: root.availableWidth
        implicitHeight: column.implicitHeight + 48

        ColumnLayout {
            id: column
            width: Math.min(760, root.availableWidth - 48)
            x: (root.availableWidth - width) / 2
            y: 24
            spacing: 16

            StorybookText {
                objectName: "migrationTitle"
                text: MacMigration.isSender ? "迁移到新电脑" : "从旧电脑迁入"
                font.pixelSize: 26
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.Heading
            }

            MigrationProgressBanner {
                received: root.unlocked && MacMigration.receivedBytes >= 0 ? MacMigration.receivedBytes : -1
                total: MacMigration.totalBytes
                finished: root.unlocked && MacMigration.isFinished
                status: root.headline
                measuring: root.unlocked && MacMigration.hasThroughput
                filePath: root.unlocked ? MacMigration.currentFilePath : ""
                fileOffset: MacMigration.currentFileOffset
                fileSize: MacMigration.currentFileSize
                completedFiles: MacMigration.completedFiles
                totalFiles: root.unlocked && MacMigration.receivedBytes >= 0 && MacMigration.hasManifest
                    ? MacMigration.totalFiles : -1
            }

            StorybookCard {
                visible: MacMigration.problem !== ""
                accent: root.kivoraPalette.brandCoral
                RowLayout {
                    width: parent.width
                    spacing: 8
                    SymbolIcon {
                        name: "exclamationmark.triangle.fill"
                        size: 15
                        color: root.kivoraPalette.brandCoral
                    }
                    TextEdit {
                        objectName: "migrationProblem"
                        Layout.fillWidth: true
                        text: MacMigration.problem
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        color: root.kivoraPalette.inkPrimary
                        font.pixelSize: StorybookStyle.bodySize
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            // Locked: the parent's PIN.
            StorybookCard {
                visible: !root.unlocked
                accent: root.accent
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    SectionHeader {
                        icon: "lock.fill"
                        title: "家长验证"
                    }
                    StorybookTextField {
                        id: pinField
                        objectName: "migrationPIN"
                        Layout.fillWidth: true
                        echoMode: TextInput.Password
                        placeholderText: "本机家长 PIN（首次使用可留空）"
                        SecretField.name: placeholderText
                        onAccepted: unlockButton.unlock()
                    }
                    StorybookPrimaryButton {
                        id: unlockButton
                        text: "进入数据迁移"
                        function unlock() {
                            const pin = pinField.text
                            pinField.text = ""
                            MacMigration.unlockWindow(pin)
                        }
                        onClicked: unlock()
                    }
                }
            }

            StorybookPrimaryButton {
                visible: root.unlocked && MacMigration.isCompleted
                text: "完成并重新打开 Kivora"
                enabled: !MacMigration.busy
                onClicked: MacMigration.startFinishTask()
            }

            // The manifest row.
            RowLayout {
                visible: root.unlocked && !MacMigration.isCompleted && MacMigration.hasManifest
                spacing: 20
                Repeater {
                    model: [
                        { icon: "desktopcomputer", text: MacMigration.manifestName },
                        { icon: "person.2", text: MacMigration.manifestProfiles + " 个孩子档案" },
                        { icon: "externaldrive", text: MacMigration.byteCountText(MacMigration.totalBytes) }
                    ]
                    delegate: RowLayout {
                        required property var modelData
                        spacing: 5
                        SymbolIcon {
                            name: modelData.icon
                            size: 13
                            color: root.kivoraPalette.inkSecondary
                        }
                        StorybookText {
                            text: modelData.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: root.kivoraPalette.inkSecondary
                            font.pixelSize: StorybookStyle.calloutSize
                        }
                    }
                }
            }

            // The old computer's service.
            StorybookCard {
                visible: root.unlocked && !MacMigration.isCompleted && MacMigration.isSender && !MacMigration.isFinished
                accent: root.accent
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    SectionHeader {
                        icon: "antenna.radiowaves.left.and.right"
                        title: "旧电脑服务"
                    }
                    StorybookPrimaryButton {
                        visible: MacMigration.canStartService
                        text: MacMigration.handedOver ? "继续发送交接回执" : "开启迁移服务"
                        enabled: !MacMigration.busy
                        onClicked: MacMigration.startServiceTask()
                    }
                    ColumnLayout {
                        readonly property string link: MacMigration.shareLinkText
                        readonly property var parts: link.match(/^kivora-migrate:\/\/(.*)#(.*)$/)
                        visible: link !== "" && parts !== null
                        spacing: 8
                        LabelledValue {
                            objectName: "migrationAddress"
                            label: "地址"
                            value: parent.parts ? parent.parts[1] : ""
                        }
                        LabelledValue {
                            objectName: "migrationCode"
                            label: "迁移码"
                            value: parent.parts ? parent.parts[2] : ""
                        }
                        StorybookPrimaryButton {
                            text: "复制迁移链接"
                            onClicked: MacMigration.copyShareLink()
                        }
                    }
                    StorybookSecondaryButton {
                        visible: MacMigration.listeningPort > 0
                        text: "暂停服务"
                        onClicked: MacMigration.pauseService()
                    }
                }
            }

            // The new computer's receive.
            StorybookCard {
                visible: root.unlocked && !MacMigration.isCompleted && !MacMigration.isSender
                    && !(MacMigration.jobAccepted && MacMigration.busy)
                accent: root.accent
                enabled: !MacMigration.busy
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    SectionHeader {
                        icon: "link"
                        title: "连接旧电脑"
                    }
                    StorybookTextField {
                        objectName: "migrationLink"
                        Layout.fillWidth: true
                        placeholderText: "迁移链接或 IP 地址:端口"
                        Accessible.name: placeholderText
                        text: MacMigration.address
                        onTextEdited: MacMigration.address = text
                    }
                    StorybookTextField {
                        objectName: "migrationCodeField"
                        Layout.fillWidth: true
                        echoMode: TextInput.Password
                        placeholderText: "单独输入地址时填写迁移码"
                        SecretField.name: placeholderText
                        text: MacMigration.code
                        onTextEdited: MacMigration.code = text
                    }
                    StorybookSecondaryButton {
                        visible: !MacMigration.jobAccepted
                        text: "读取迁移清单"
                        onClicked: MacMigration.startReadManifestTask()
                    }
                    Rectangle {
                        visible: MacMigration.hasManifest
                        Layout.fillWidth: true
                        height: 1
                        color: root.kivoraPalette.cardBorder
                    }
                    LabelledValue {
                        visible: MacMigration.hasManifest && MacMigration.localProfiles >= 0
                        label: "本机已有档案"
                        value: String(MacMigration.localProfiles)
                    }
                    LabelledValue {
                        visible: MacMigration.hasManifest && MacMigration.availableBytes > 0
                        label: "可用空间"
                        value: MacMigration.byteCountText(MacMigration.availableBytes)
                    }
                    StorybookPrimaryButton {
                        visible: MacMigration.hasManifest
                        text: MacMigration.jobAccepted ? "继续迁移" : "替换本机数据并迁入…"
                        onClicked: MacMigration.jobAccepted ? MacMigration.startReceiveTask() : replaceDialog.open()
                    }
                }
            }

            // The action row.
            RowLayout {
                visible: root.unlocked && !MacMigration.isCompleted
                Layout.fillWidth: true
                StorybookSecondaryButton {
                    visible: MacMigration.isTransferring
                    text: "暂停传输"
                    onClicked: MacMigration.pause()
                }
                Item { Layout.fillWidth: true }
                Button {
                    visible: MacMigration.canCancel
                    enabled: !MacMigration.busy
                    flat: true
                    text: "取消迁移…"
                    palette.buttonText: "#D32F2F"
                    Accessible.name: text
                    onClicked: cancelDialog.open()
                }
            }
        }
    }

    StorybookDialog {
        id: replaceDialog
        objectName: "replaceDialog"
        anchors.centerIn: Overlay.overlay
        modal: true
        title: "替换这台电脑上的 Kivora 数据？"
        message: "迁入后将使用旧电脑的档案、资料、设置和家长 PIN。已配对的家庭设备也将由这台电脑接管。"
        buttons: [
            StorybookSecondaryButton {
                text: "保留现有数据"
                onClicked: replaceDialog.close()
            },
            StorybookPrimaryButton {
                text: "确认替换并迁入"
                color: root.kivoraPalette.brandCoral
                onClicked: {
                    replaceDialog.close()
                    MacMigration.startReceiveTask()
                }
            }
        ]
    }

    StorybookDialog {
        id: cancelDialog
        objectName: "cancelDialog"
        anchors.centerIn: Overlay.overlay
        modal: true
        title: "取消这次迁移？"
        message: "将删除本次任务的暂存进度，重新打开 Kivora。"
        buttons: [
            StorybookSecondaryButton {
                text: "继续保留任务"
                onClicked: cancelDialog.close()
            },
            StorybookPrimaryButton {
                text: "取消迁移"
                color: root.kivoraPalette.brandCoral
                onClicked: {
                    cancelDialog.close()
                    MacMigration.startCancelTask()
                }
            }
        ]
    }
}
