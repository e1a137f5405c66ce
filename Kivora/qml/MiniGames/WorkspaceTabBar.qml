import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// A strip of workspace tabs: the catalog tab first, then one tab per item with its title,
// symbol and a close control. `items` are maps with `id`, `title` and `icon`; the tab whose
// id equals `selected` is marked (an empty `selected` marks the catalog tab). When the tabs
// do not fit, the titles of the others shrink (elided) before the selected one's, and the
// strip scrolls so that the selected tab and its close control stay in view.
Rectangle {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string catalogTitle
    property string catalogIcon
    property string catalogIdentifier
    property var items: []
    property string selected: ""

    signal catalog()
    signal open(string id)
    signal close(string id)

    // What a tab needs besides its title: padding, symbol, gaps and the close control.
    readonly property int tabChrome: 20 + 16 + 6 + 6 + 18
    readonly property int shortestTitle: 30
    // The widest title each unselected tab may show so that all tabs fit.
    readonly property real titleBudget: {
        const count = items.length + 1
        const room = strip.width - (count - 1) * tabs.spacing - count * tabChrome
        return Math.max(shortestTitle, room / count)
    }

    function revealSelected() {
        const tab = tabs.selectedTab()
        if (!tab)
            return
        if (tab.x < strip.contentX)
            strip.contentX = tab.x
        else if (tab.x + tab.width > strip.contentX + strip.width)
            strip.contentX = tab.x + tab.width - strip.width
        strip.returnToBounds()
    }

    onSelectedChanged: Qt.callLater(revealSelected)
    onItemsChanged: Qt.callLater(revealSelected)
    onWidthChanged: Qt.callLater(revealSelected)

    implicitHeight: 40
    color: root.kivoraPalette.cardSubtle
    Accessible.role: Accessible.PageTabList

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: root.kivoraPalette.cardBorder
    }

    Flickable {
        id: strip
        objectName: "tabStrip"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        contentWidth: tabs.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: tabs
            height: parent.height
            spacing: 4

            function selectedTab() {
                for (let index = 0; index < children.length; ++index) {
                    if (children[index].isSelected)
                        return children[index]
                }
                return null
            }
            onImplicitWidthChanged: Qt.callLater(root.revealSelected)

            WorkspaceTab {
                objectName: root.catalogIdentifier
                title: root.catalogTitle
                icon: root.catalogIcon
                isSelected: root.selected === ""
                closable: false
                onActivated: root.catalog()
            }
            Repeater {
                model: root.items
                WorkspaceTab {
                    required property var modelData
                    objectName: "gameTab_" + modelData.id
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

    component WorkspaceTab: Item {
        id: tab

        property string title
        property string icon
        property bool isSelected: false
        property bool closable: true

        signal activated()
        signal closeRequested()

        implicitWidth: tabRow.implicitWidth + 20
        height: tabs.height
        Accessible.role: Accessible.PageTab
        Accessible.name: title
        Accessible.selected: isSelected
        Accessible.onPressAction: activated()

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 5
            anchors.bottomMargin: 4
            radius: 9
            color: tab.isSelected ? root.kivoraPalette.card
                                  : (tabHover.hovered ? StorybookStyle.withOpacity(root.kivoraPalette.card, 0.6) : "transparent")
            border.width: tab.isSelected ? 1 : 0
            border.color: root.kivoraPalette.cardBorder
        }
        MouseArea {
            anchors.fill: parent
            onClicked: tab.activated()
        }
        HoverHandler {
            id: tabHover
        }
        Row {
            id: tabRow
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: tab.icon
                size: 16
                color: tab.isSelected ? root.kivoraPalette.brandMint : root.kivoraPalette.inkSecondary
            }
            StorybookText {
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
                // The selected tab keeps its whole title while it fits the strip.
                width: Math.min(implicitWidth, tab.isSelected ? Math.max(root.titleBudget, strip.width - root.tabChrome)
                                                              : root.titleBudget)
                elide: Text.ElideRight
                text: tab.title
                color: tab.isSelected ? root.kivoraPalette.inkPrimary : root.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.subheadlineSize + 1
                font.bold: tab.isSelected
            }
            Item {
                visible: tab.closable
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Button
                Accessible.name: "关闭" + tab.title
                Accessible.onPressAction: tab.closeRequested()
                Rectangle {
                    anchors.fill: parent
                    radius: 9
                    color: closeHover.hovered ? root.kivoraPalette.cardBorder : "transparent"
                }
                StorybookText {
                    Accessible.ignored: true
                    anchors.centerIn: parent
                    text: "×"
                    color: root.kivoraPalette.inkSecondary
                    font.pixelSize: 14
                }
                HoverHandler {
                    id: closeHover
                }
                MouseArea {
                    objectName: "closeTab"
                    anchors.fill: parent
                    onClicked: tab.closeRequested()
                }
            }
        }
    }
}
