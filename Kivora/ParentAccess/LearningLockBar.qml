import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentAccess

// The bar along the bottom of the locked training window: a parent lifts the lock for this run.
// It has no content at all while the lock is not active.
Rectangle {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette

    visible: LearningLock.active
    implicitHeight: visible ? row.implicitHeight + 8 : 0
    color: kivoraPalette.cardSubtle

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 4
        anchors.bottomMargin: 4

        Item { Layout.fillWidth: true }
        Button {
            text: "家长解锁"
            onClicked: LearningLock.startPause()
        }
    }
}
