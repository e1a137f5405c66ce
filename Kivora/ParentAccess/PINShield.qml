import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentAccess

// The shield of a window that can show the verification request: it registers the window
// as a host, dims and blocks the whole window while any request is pending, and shows the
// request's card (the PIN pad or the phone waiting card) when the request names this
// window. It also carries the parent-access alerts of the window.
Item {
    id: shield

    required property var hostWindow
    property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool cardHere: PINChallengeHost.pending && PINChallengeHost.window === hostWindow
    /// The card shown on this window, if any.
    readonly property alias card: cardLoader.item

    onHostWindowChanged: PINChallengeHost.addHost(hostWindow)
    Component.onCompleted: PINChallengeHost.addHost(hostWindow)

    Popup {
        id: cover

        objectName: "parentPINCover"
        parent: Overlay.overlay
        // Over the window's sheets (the family pairing sheet asks for verification too).
        z: 1
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        visible: PINChallengeHost.pending
        // The card takes the keyboard itself (its digits field); when the request ends the
        // keyboard goes back to the control that asked.
        SheetFocus.enabled: true

        onOpened: if (cardLoader.item && cardLoader.item.takeFocus) cardLoader.item.takeFocus()

        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.46) }
        background: Item {}

        contentItem: ScrollView {
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            contentWidth: availableWidth

            Item {
                width: parent ? parent.width : 0
                implicitHeight: Math.max(cover.height, cardLoader.implicitHeight + 48)

                Loader {
                    id: cardLoader

                    anchors.centerIn: parent
                    active: shield.cardHere
                    // Made anew for each request (a request always ends before the next one
                    // starts): new digits, new focus, a new wait.
                    sourceComponent: PINChallengeHost.phone ? phoneCard : pinPad
                }
            }
        }
    }

    Component {
        id: pinPad
        PINPad { kivoraPalette: shield.kivoraPalette }
    }

    Component {
        id: phoneCard
        PhoneWaitCard { kivoraPalette: shield.kivoraPalette }
    }

    AdminAlertDialog {
        kivoraPalette: shield.kivoraPalette
        visible: AdminAlerts.shown && shield.hostWindow.visible
    }
}
