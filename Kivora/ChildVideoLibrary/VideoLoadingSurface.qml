import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem

// What stands in for a video that is not shown yet: a dark ground, the darkened cover of the
// video and, with a title, a spinner (or the loading progress) and the title. A page that has
// loaded but not shown its video offers "显示网页播放器" after 3 s.
Item {
    id: root

    // The cover's image address; empty without a cover.
    property string coverSource
    // Empty: no title, spinner or button (only the ground and the cover).
    property string title
    // 0 to 1; below 0 a spinner stands for unknown progress.
    property real progress: -1
    // Whether the page can be shown at once (`showPage` then shows it).
    property bool canShowPage: false
    // Set 3 s after `canShowPage` began; cleared when it changes.
    property bool offerPage: false

    signal showPage()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0.065, 0.065, 0.065, 1)
    }

    Image {
        id: cover
        anchors.fill: parent
        visible: root.coverSource !== "" && status === Image.Ready
        source: root.coverSource
        fillMode: Image.PreserveAspectCrop
        clip: true
        asynchronous: false
        Accessible.ignored: true

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.75)
        }
    }

    Column {
        anchors.centerIn: parent
        visible: root.title !== ""
        spacing: 12

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.progress < 0
            running: visible
            Accessible.ignored: true
        }
        ProgressBar {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.progress >= 0
            width: 180
            from: 0
            to: 1
            value: Math.max(0, root.progress)
        }
        StorybookText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.title
            color: "white"
            font.pixelSize: StorybookStyle.headlineSize
            font.weight: Font.DemiBold
        }
        StorybookSecondaryButton {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.offerPage && root.canShowPage
            text: "显示网页播放器"
            onClicked: root.showPage()
        }
    }

    // The offer waits 3 s from the moment the page could be shown; a change starts again.
    Timer {
        id: offerDelay
        interval: 3000
        onTriggered: root.offerPage = true
    }
    function restartOffer() {
        root.offerPage = false
        offerDelay.stop()
        if (root.canShowPage)
            offerDelay.start()
    }
    onCanShowPageChanged: restartOffer()
    Component.onCompleted: restartOffer()
}
