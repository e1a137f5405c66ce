import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// One gift order of the gifts section: gift and price, date and status, the gift's
// description and the order's message when there are any, and for a waiting order the
// hand-over and the refund (which needs a reason typed in "退券原因").
ColumnLayout {
    id: root

    required property var modelData
    required property LocalFamilyPanel panel
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 5

    StorybookText {
        text: root.modelData.title
        textFormat: Text.PlainText
        font.bold: true
        color: root.kivoraPalette.inkPrimary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    StorybookText {
        text: root.modelData.statusLine
        color: root.kivoraPalette.inkSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    StorybookText {
        visible: text !== ""
        Layout.fillWidth: true
        text: root.modelData.details
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: root.kivoraPalette.inkSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    StorybookText {
        visible: text !== ""
        Layout.fillWidth: true
        text: root.modelData.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: root.kivoraPalette.inkSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    RowLayout {
        visible: root.modelData.pending
        spacing: 8
        StorybookSecondaryButton {
            text: "已交付"
            onClicked: root.panel.handOver(root.modelData.orderID)
        }
        StorybookSecondaryButton {
            text: "退回全部心愿券"
            enabled: root.panel.canRefund
            onClicked: root.panel.refund(root.modelData.orderID)
        }
    }
}
