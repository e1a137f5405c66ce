import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem

// A strip of tabs across the top of a work area, like a browser's: a fixed catalogue tab
// that leads back to the area's overview, then one closable tab per open item. The strip
// knows nothing of its items: `items` are `{ id, title, icon }`, `selected` is the id of the
// selected item ("" selects the catalogue), and every click goes to the owner, which passes
// back what to show. All tabs share the width equally but are never narrower than 144;
// below that the item tabs scroll. A newly selected item is scrolled to the middle. Item tabs
// are found as "workspaceTab_<id>", their close buttons as "closeTab".
Rectangle {
    id: root

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string catalogTitle
    property string catalogIcon
    property string catalogIdentifier
    property var items: []
    property string selected: ""

    signal catalog()
    signal open(string id)
    signal close(string id)

    readonly property int tabCount: items.length + 1
    readonly property real tabWidth: Math.max((width - 20 - 6 * (tabCount - 1)) / tabCount, 144)

    function centreSelected() {
        const index = root.items.findIndex(item => item.id === root.selected)
        if (index < 0)
            return
        const middle = index * (root.tabWidth + 6) + root.tabWidth / 2
        // The row's own width comes only with its next layout, after a tab was just added.
        const rowWidth = root.items.length * (root.tabWidth + 6) - 6
        const farthest = Math.max(0, rowWidth - itemStrip.width)
        itemStrip.contentX = Math.min(Math.max(0, middle - itemStrip.width / 2), farthest)
    }

    onSelectedChanged: Qt.callLater(centreSelected)
    Component.onCompleted: Qt.callLater(centreSelected)

    implicitHeight: 46
    color: kivoraPalette.sidebar
    Accessible.role: Accessible.PageTabList
    Accessible.name: catalogTitle + "标签页"

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: root.kivoraPalette.sidebarDivider
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 6

        WorkspaceTab {
            objectName: root.catalogIdentifier
            anchors.verticalCenter: parent.verticalCenter
            width: root.tabWidth
            title: root.catalogTitle
            icon: root.catalogIcon
            isSelected: root.selected === ""
            closable: false
            onActivated: root.catalog()
        }
        Flickable {
            id: itemStrip
            objectName: "itemTabs"
            width: parent.width - root.tabWidth - 6
            height: parent.height
            contentWidth: itemRow.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // A strip that appears or is resized is laid out anew: the selected tab is centred
            // against its real width.
            onWidthChanged: Qt.callLater(root.centreSelected)

            Row {
                id: itemRow
                height: parent.height
                spacing: 6
                Repeater {
                    model: root.items
                    WorkspaceTab {
                        required property var modelData
                        objectName: "workspaceTab_" + modelData.id
                        anchors.verticalCenter: parent.verticalCenter
                        width: root.tabWidth
                        title: modelData.title
                        icon: modelData.icon
                        isSelected: root.selected === modelData.id
                        closable: true
                        onActivated: root.open(modelData.id)
                        onCloseRequested: root.close(modelData.id)
                    }
                }
            }
        }
    }

    component WorkspaceTab: Item {
        id: tab

        property string title
        property string icon
        property bool isSelected: false
        property bool closable: true
        readonly property bool hovered: tabHover.hovered

        signal activated()
        signal closeRequested()

        height: Math.max(32, mainButton.implicitHeight)

        HoverHandler {
            id: tabHover
        }
        // The capsule behind the tab.
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: tab.isSelected ? root.kivoraPalette.card
                                  : (tab.hovered ? StorybookStyle.withOpacity(root.kivoraPalette.card, 0.58) : "transparent")
        }
        AbstractButton {
            id: mainButton
            anchors.fill: parent
            leftPadding: tab.closable ? 26 : 10
            rightPadding: tab.closable ? 26 : 10
            Accessible.name: tab.title
            // A tab is one choice of the strip: readers say which one is chosen.
            Accessible.selectable: true
            Accessible.selected: tab.isSelected
            Accessible.onPressAction: tab.activated()
            ToolTip.visible: tab.hovered
            ToolTip.text: tab.title
            ToolTip.delay: 600
            onClicked: tab.activated()

            contentItem: Item {
                implicitHeight: 32
                Row {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width)
                    spacing: 6
                    SymbolIcon {
                        id: tabSymbol
                        anchors.verticalCenter: parent.verticalCenter
                        name: tab.icon
                        size: 15
                        color: tab.isSelected ? root.kivoraPalette.brandMint : root.kivoraPalette.inkMuted
                    }
                    StorybookText {
                        id: titleText
                        Accessible.ignored: true
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, mainButton.availableWidth - tabSymbol.width - 6)
                        text: tab.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        font.weight: tab.isSelected ? Font.DemiBold : Font.Normal
                        color: tab.isSelected ? root.kivoraPalette.inkPrimary : root.kivoraPalette.inkSecondary
                    }
                }
            }
            background: null
        }
        AbstractButton {
            id: closeButton
            objectName: "closeTab"
            visible: tab.closable
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 26
            opacity: tab.hovered || tab.isSelected ? 1 : 0.7
            Accessible.role: Accessible.Button
            Accessible.name: "关闭《" + tab.title + "》标签页"
            Accessible.onPressAction: tab.closeRequested()
            ToolTip.visible: hovered
            ToolTip.text: "关闭标签页"
            ToolTip.delay: 600
            onClicked: tab.closeRequested()

            contentItem: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    radius: 8
                    color: root.kivoraPalette.cardSubtle
                }
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 9
                    color: root.kivoraPalette.inkMuted
                }
            }
            background: null
        }
        // The border over the tab, which takes no clicks.
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: tab.isSelected ? root.kivoraPalette.cardBorder : "transparent"
        }
    }
}
