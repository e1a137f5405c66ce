import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.AppShell
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

// The "about" section of the parent centre: icon, name, version, links to the product web
// site, the software-update card, the privacy notes and the crash-report switch.
// `diagnostics` is the crash-report switch (MacDiagnostics): `isEnabled` and `setEnabled(bool)`.
ScrollView {
    id: root
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
    // the control that has it.
    Accessible.ignored: true

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property var updates: AppUpdates
    property var aboutInfo: MacAboutInfo
    property var diagnostics: aboutInfo.diagnostics

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 48
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    ColumnLayout {
        id: column
        objectName: "aboutColumn"
        x: Math.max(24, (root.availableWidth - width) / 2)
        y: 24
        width: Math.max(0, Math.min(580, root.availableWidth - 48))
        spacing: 18

        ColorScheme {
            target: column
            kivoraPalette: root.kivoraPalette
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 88
                Layout.preferredHeight: 88
                source: "images/AppIcon.svg"
                sourceSize: Qt.size(176, 176)
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                Accessible.ignored: true
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Kivora"
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: 32
                font.weight: Font.Bold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TextEdit {
                objectName: "versionLine"
                Layout.alignment: Qt.AlignHCenter
                text: root.aboutInfo.versionLine
                readOnly: true
                selectByMouse: true
                color: root.kivoraPalette.inkSecondary
                selectionColor: root.kivoraPalette.brandPrimary
                font.pixelSize: StorybookStyle.bodySize
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 16

                Repeater {
                    model: [
                        { title: "官方网站", url: root.aboutInfo.homePageUrl },
                        { title: "更新日志", url: root.aboutInfo.changeLogUrl }
                    ]

                    Text {
                        required property var modelData

                        text: modelData.title
                        color: root.kivoraPalette.brandPrimary
                        font.pixelSize: StorybookStyle.bodySize
                        font.underline: linkHover.hovered
                        Accessible.role: Accessible.Link
                        Accessible.name: modelData.title

                        HoverHandler {
                            id: linkHover
                            cursorShape: Qt.PointingHandCursor
                        }
                        TapHandler {
                            onTapped: Qt.openUrlExternally(modelData.url)
                        }
                        activeFocusOnTab: true
                        Keys.onPressed: event => {
                            if (FocusMoves.activates(event)) {
                                event.accepted = true
                                Qt.openUrlExternally(modelData.url)
                            }
                        }
                    }
                }
            }
        }

        AppUpdateSettings {
            Layout.fillWidth: true
            kivoraPalette: root.kivoraPalette
            updates: root.updates
        }

        StorybookCard {
            id: privacyCard
            Layout.fillWidth: true
            kivoraPalette: root.kivoraPalette
            padding: 18

            ColumnLayout {
                id: privacy
                width: parent.width
                spacing: 12

                ColorScheme {
                    target: privacy
                    kivoraPalette: root.kivoraPalette
                    foreground: root.kivoraPalette.inkSecondary
                }

                StorybookSectionHeader {
                    Layout.fillWidth: true
                    kivoraPalette: root.kivoraPalette
                    title: "隐私说明"
                    icon: "hand.raised.fill"
                    color: root.kivoraPalette.brandMint
                }

                Repeater {
                    model: [
                        "家庭消息、学习记录和家长指令通过家庭所有者的私人 iCloud 同步。只有获授权的家庭成员和设备可以访问，Kivora 不通过中间服务器转发这些信息。",
                        "同一局域网内，设备可以直接传送文件或迁移电脑数据。",
                        "使用 AI 时，请求会直接发送给你配置的服务商。开启公网棋局时，对局连接会经过 Cloudflare。"
                    ]

                    Label {
                        required property string modelData

                        Layout.fillWidth: true
                        text: modelData
                        wrapMode: Text.Wrap
                        font.pixelSize: StorybookStyle.bodySize
                        lineHeightMode: Text.FixedHeight
                        lineHeight: Math.ceil(fontMetrics.height) + 3
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: root.kivoraPalette.cardBorder
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4

                        Label {
                            Layout.fillWidth: true
                            text: "发送崩溃与异常报告"
                            color: root.kivoraPalette.inkPrimary
                            font.pixelSize: StorybookStyle.headlineSize
                            font.weight: Font.DemiBold
                            wrapMode: Text.Wrap
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "开启后，Kivora 会通过自有的崩溃报告服务发送应用版本、错误类型和调用栈，帮助定位故障。报告不含家庭消息、学习内容或家长指令。"
                            font.pixelSize: StorybookStyle.calloutSize
                            wrapMode: Text.Wrap
                            lineHeightMode: Text.FixedHeight
                            lineHeight: Math.ceil(fontMetrics.height) + 3
                        }
                    }

                    StorybookSwitch {
                        objectName: "reportsSwitch"
                        kivoraPalette: root.kivoraPalette
                        enabled: root.diagnostics !== null
                        checked: root.diagnostics !== null && root.diagnostics.isEnabled
                        Accessible.name: "发送崩溃与异常报告"
                        onToggled: {
                            root.diagnostics.setEnabled(checked)
                            checked = Qt.binding(() => root.diagnostics !== null && root.diagnostics.isEnabled)
                        }
                    }
                }
            }
        }

        // The dictionary page's data, credited as its licence asks.
        Label {
            objectName: "dictionaryCredit"
            Layout.fillWidth: true
            text: "字典数据：CC-CEDICT（MDBG 发布，基于 Paul Andrew Denisowski 的 CEDICT），"
                  + "依照知识共享署名-相同方式共享 4.0 国际许可协议（CC BY-SA 4.0）使用。"
            textFormat: Text.PlainText
            color: root.kivoraPalette.inkSecondary
            font.pixelSize: StorybookStyle.calloutSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }

        Item {
            Layout.preferredHeight: 6
        }
    }

    FontMetrics {
        id: fontMetrics
        font.pixelSize: StorybookStyle.bodySize
    }
}
