import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Navigation
import Kivora.ParentAccess

// The centre's header, always dark: the history buttons, the shield, the mode title with
// its note, and the leave button.
Rectangle {
    id: root

    property string returnTitle
    property HistoryNavigation navigator

    signal leaveRequested()

    implicitHeight: row.implicitHeight + 32
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Qt.rgba(0.3, 0.16, 0.09, 1) }
        GradientStop { position: 1; color: Qt.rgba(0.5, 0.29, 0.11, 1) }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        spacing: 14

        TitleBarHistoryNavigation {
            navigator: root.navigator
            tint: Qt.rgba(1, 1, 1, 0.85)
        }

        Rectangle {
            implicitWidth: 48
            implicitHeight: 48
            radius: 15
            color: Qt.rgba(1, 1, 1, 0.1)
            Accessible.ignored: true

            SymbolIcon {
                anchors.centerIn: parent
                name: "lock.shield.fill"
                size: 26
                color: Qt.rgba(1.0, 0.86, 0.6, 1)
            }
        }

        ColumnLayout {
            spacing: 4

            StorybookText {
                text: "家长管理模式"
                color: "white"
                font.pixelSize: 22
                font.bold: true
            }

            StorybookText {
                objectName: "headerNote"
                text: !MacAdmin.configured || MacAdmin.problem !== ""
                      ? "先为家长设置一个开锁密码"
                      : "离开应用或长时间没有操作时，会自动锁定家长设置"
                color: "white"
                font.pixelSize: 15
            }
        }

        Item { Layout.fillWidth: true }

        Button {
            id: leaveButton
            objectName: "leaveButton"
            text: root.returnTitle
            flat: true
            leftPadding: 16
            rightPadding: 16
            implicitHeight: Math.max(38, implicitContentHeight + 12)
            onClicked: root.leaveRequested()

            contentItem: RowLayout {
                spacing: 6
                SymbolIcon {
                    name: "arrow.uturn.backward"
                    size: 17
                    color: "white"
                }
                StorybookText {
                    text: leaveButton.text
                    color: "white"
                    font.bold: true
                }
            }

            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.15)
                border.color: Qt.rgba(1, 1, 1, 0.38)
                border.width: 1
            }
        }
    }
}
