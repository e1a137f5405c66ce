import QtQuick
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// The square tile of an allowed site: its own icon once fetched, a globe until then.
Rectangle {
    id: root

    // The site's address.
    property string url
    readonly property bool showsIcon: icon.status === Image.Ready && iconLoader.source !== ""
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    implicitWidth: 44
    implicitHeight: 44
    radius: 14
    color: kivoraPalette.cardSubtle
    border.width: 1
    border.color: kivoraPalette.cardBorder
    Accessible.ignored: true

    WebsiteIconLoader {
        id: iconLoader
        url: root.url
    }
    Image {
        id: icon
        objectName: "websiteIconImage"
        anchors.fill: parent
        anchors.margins: 6
        source: iconLoader.source
        fillMode: Image.PreserveAspectFit
        visible: root.showsIcon
    }
    SymbolIcon {
        objectName: "websiteIconGlobe"
        anchors.centerIn: parent
        visible: !root.showsIcon
        name: "globe"
        size: StorybookStyle.title3Size + 5
        color: root.kivoraPalette.brandMint
    }
}
