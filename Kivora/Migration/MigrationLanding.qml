import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

// What a move to another computer does, the two-computer diagram, the two directions
// ("迁移到新电脑" on the old computer, "从旧电脑迁入" on the new one), the note that the
// program reopens, and the last problem.
ColumnLayout {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    // Offer only the new computer's direction (the first-run page).
    property bool setup: false
    property string problem: ""

    signal begin(bool asOldMac)

    spacing: 18

    ColumnLayout {
        spacing: 6
        StorybookText {
            text: "电脑数据迁移"
            font.pixelSize: 26
            font.bold: true
            color: root.kivoraPalette.inkPrimary
            Accessible.role: Accessible.Heading
        }
        StorybookText {
            Layout.fillWidth: true
            text: "把孩子的学习记录、文件和设置一起搬到新电脑。"
            color: root.kivoraPalette.inkSecondary
            wrapMode: Text.Wrap
        }
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: diagramColumn.implicitHeight + 36
        MigrationBackdrop {
            anchors.fill: parent
        }
        ColumnLayout {
            id: diagramColumn
            x: 16
            y: 18
            width: parent.width - 32
            spacing: 12
            MigrationDiagram {
                Layout.alignment: Qt.AlignHCenter
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 6
                SymbolIcon {
                    name: "wifi"
                    size: 13
                    color: Qt.rgba(1, 1, 1, 0.91)
                }
                StorybookText {
                    text: "两台电脑需连接同一局域网"
                    color: Qt.rgba(1, 1, 1, 0.91)
                    font.pixelSize: StorybookStyle.subheadlineSize
                    font.weight: Font.Medium
                }
            }
        }
    }

    GridLayout {
        id: cards
        readonly property bool wide: root.width >= (root.setup ? 208 : 2 * 208 + 12)
        Layout.fillWidth: true
        columns: wide ? 2 : 1
        columnSpacing: 12
        rowSpacing: 10

        Repeater {
            model: [
                { asOldMac: true, icon: "arrow.up.right", accent: root.kivoraPalette.brandWarm,
                  title: "迁移到新电脑", subtitle: "在旧机开启服务，复制链接" },
                { asOldMac: false, icon: "arrow.down.left", accent: root.kivoraPalette.brandMint,
                  title: "从旧电脑迁入", subtitle: "在新机输入链接，接收数据" }
            ]
            delegate: InteractiveCard {
                id: card
                required property var modelData
                visible: !(root.setup && modelData.asOldMac)
                accent: modelData.accent
                cornerRadius: 14
                Layout.fillWidth: true
                Layout.minimumWidth: cards.wide ? 208 : 0
                implicitHeight: Math.max(68, cardRow.implicitHeight + 26)
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Accessible.onPressAction: root.begin(modelData.asOldMac)
                objectName: modelData.asOldMac ? "migrateToNew" : "migrateFromOld"

                TapHandler {
                    onTapped: root.begin(card.modelData.asOldMac)
                }
                activeFocusOnTab: true
                Keys.onPressed: event => {
                    if (FocusMoves.activates(event)) {
                        event.accepted = true
                        root.begin(card.modelData.asOldMac)
                    }
                }
                RowLayout {
                    id: cardRow
                    anchors.fill: parent
                    anchors.margins: 13
                    spacing: 10
                    StorybookIconMedallion {
                        icon: card.modelData.icon
                        color: card.modelData.accent
                        size: 34
                    }
                    ColumnLayout {
                        spacing: 4
                        Layout.fillWidth: true
                        StorybookText {
                            text: card.modelData.title
                            font.pixelSize: StorybookStyle.headlineSize
                            font.bold: true
                            color: root.kivoraPalette.inkPrimary
                        }
                        StorybookText {
                            Layout.fillWidth: true
                            text: card.modelData.subtitle
                            font.pixelSize: StorybookStyle.calloutSize
                            color: root.kivoraPalette.inkSecondary
                            wrapMode: Text.Wrap
                        }
                    }
                    SymbolIcon {
                        name: "chevron.right"
                        size: 11
                        color: root.kivoraPalette.inkMuted
                        Accessible.ignored: true
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            name: "info.circle"
            size: 13
            color: root.kivoraPalette.inkSecondary
        }
        StorybookText {
            Layout.fillWidth: true
            text: "进入迁移模式后，Kivora 会重新打开，学习和家庭同步将暂时暂停。"
            color: root.kivoraPalette.inkSecondary
            font.pixelSize: StorybookStyle.calloutSize
            wrapMode: Text.Wrap
        }
    }

    RowLayout {
        visible: root.problem !== ""
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            name: "exclamationmark.triangle.fill"
            size: 13
            color: "#D32F2F"
        }
        TextEdit {
            objectName: "migrationLandingProblem"
            Layout.fillWidth: true
            text: root.problem
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: "#D32F2F"
            font.pixelSize: StorybookStyle.bodySize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
