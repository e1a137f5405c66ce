import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// The DeepSeek account balance of a connection row, its refresh button and, after a
// failed query, a warning mark carrying the failure.
RowLayout {
    id: root

    property alias connectionIndex: label.connectionIndex
    readonly property BalanceLabel label: label

    BalanceLabel {
        id: label
    }

    StorybookText {
        objectName: "balanceText"
        visible: label.balance !== ""
        text: label.balance
        color: EnvironmentValues.kivoraPalette.inkSecondary
    }
    StorybookCompactButton {
        id: refreshButton
        objectName: "refreshBalanceButton"
        contentItem: SymbolIcon {
            name: "arrow.clockwise"
            color: EnvironmentValues.kivoraPalette.inkSecondary
        }
        Accessible.name: "刷新余额"
        StorybookToolTip {
            visible: refreshButton.hovered
            text: label.failure !== "" ? label.failure : "刷新 DeepSeek 余额"
        }
        onClicked: label.refresh()
    }
    SymbolIcon {
        objectName: "balanceWarning"
        visible: label.failure !== ""
        name: "exclamationmark.circle"
        color: "#ff9500"
        HoverHandler { id: warningHover }
        StorybookToolTip {
            visible: warningHover.hovered
            text: label.failure
        }
    }
}
