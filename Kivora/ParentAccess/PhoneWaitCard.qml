import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentAccess

// The card of a request waiting for the parent's phone: a spinner and the prompt until the
// request model has something to say, the way back to the local PIN, and a button that
// ends the request. The card's own wait runs out after the phone's answer time and marks
// its request expired.
PINCardSurface {
    id: card

    readonly property string requestID: PINChallengeHost.requestID
    readonly property bool saying: PINChallengeHost.message !== ""

    objectName: "phoneWaitCard"

    Timer {
        interval: PINChallengeHost.phoneWaitSeconds * 1000
        running: true
        onTriggered: PINChallengeHost.expire(card.requestID)
    }
    Shortcut {
        sequence: "Esc"
        onActivated: PINChallengeHost.cancel()
    }

    StorybookIconMedallion {
        Layout.alignment: Qt.AlignHCenter
        kivoraPalette: card.kivoraPalette
        icon: "iphone"
        color: card.kivoraPalette.brandWarm
    }
    Label {
        Layout.fillWidth: true
        text: "等待家长手机同意"
        font.pixelSize: 20
        font.bold: true
        color: card.kivoraPalette.inkPrimary
        horizontalAlignment: Text.AlignHCenter
    }
    Label {
        objectName: "phoneWaitMessage"
        Layout.fillWidth: true
        visible: card.saying
        text: PINChallengeHost.message
        textFormat: Text.PlainText
        color: "red"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: !card.saying
        running: visible
    }
    Label {
        Layout.fillWidth: true
        visible: !card.saying
        text: PINChallengeHost.prompt
        textFormat: Text.PlainText
        color: card.kivoraPalette.inkSecondary
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    StorybookSecondaryButton {
        Layout.alignment: Qt.AlignHCenter
        text: "验证系统管理员，切回本机 PIN"
        onClicked: MacAdmin.switchToLocalPIN()
    }
    StorybookSecondaryButton {
        objectName: "phoneWaitClose"
        Layout.alignment: Qt.AlignHCenter
        text: card.saying ? "关闭" : "取消申请"
        onClicked: PINChallengeHost.cancel()
    }
}
