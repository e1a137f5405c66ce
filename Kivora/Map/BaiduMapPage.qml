import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The child's map page: the map site in a web view filling the page or, once the view has
// failed, a card with the reason (the sentence only) and a button that starts a new view at
// the site's root.
Item {
    id: root

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    // Why the last web view failed; null while the web view is shown.
    property var loadError: null

    objectName: "baiduMapPage"

    Loader {
        id: browserSlot
        anchors.fill: parent
        active: root.loadError === null
        sourceComponent: MapBrowser {
            onFailure: text => root.loadError = text
        }
    }

    // The card lies on the page's own ground (the window's canvas gradient), not on a box.
    Item {
        objectName: "mapErrorGround"
        anchors.fill: parent
        visible: root.loadError !== null

        StorybookCard {
            objectName: "mapErrorCard"
            anchors.centerIn: parent
            width: Math.min(440, parent.width - 48)
            accent: root.kivoraPalette.brandWarm
            padding: 20

            ColumnLayout {
                width: parent.width
                spacing: 18

                StorybookSectionHeader {
                    objectName: "mapErrorHeader"
                    Layout.fillWidth: true
                    title: "百度地图暂时无法打开"
                    subtitle: root.loadError ?? ""
                    icon: "map"
                    color: root.kivoraPalette.brandWarm
                }
                StorybookPrimaryButton {
                    objectName: "mapReloadButton"
                    text: "重新加载"
                    color: root.kivoraPalette.brandPrimary
                    onClicked: root.loadError = null
                }
            }
        }
    }
}
