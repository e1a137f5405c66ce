import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem

// A strip of tabs across the top of a work area, like a browser's: a fixed catalogue tab
// that leads back to the area's overview, then one closable tab per open item. The strip
// knows nothing of its items: `items` are `{ id, title, icon }`, `selected` is the id of the
// selected item ("" selects the catalogue), and every click goes to the owner, which passes
// back what to show. All tabs share the width equally but are never narrower than 144;
// below that the item tabs scroll, by whole tabs only (so no tab shows cut at an edge), with
// the two arrow buttons beside them, the mouse wheel, or the keyboard's focus. A newly
// selected item is scrolled to the middle. A tab scrolled out of the strip is hidden from a
// screen reader as from the eye (the keyboard still reaches it, and brings it into view).
// Item tabs are found as "workspaceTab_<id>", their close buttons as "closeTab".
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

    readonly property real tabStep: tabWidth + 6
    // The room right of the catalogue tab, and whether the item tabs need more.
    readonly property real itemSpace: width - 20 - tabStep
    readonly property bool overflows: items.length * tabStep - 6 > itemSpace + 0.5
    readonly property int scrollButtonWidth: 28
    // How many item tabs show whole beside the scroll buttons, and the first of them.
    readonly property int tabsInView: overflows
        ? Math.max(1, Math.floor((itemSpace - 2 * (scrollButtonWidth + 6) + 6) / tabStep))
        : items.length
    readonly property int firstInView: Math.round(itemStrip.contentX / tabStep)

    // Scrolls so that the item tab at `first` is the first one in view, as far as the tabs reach.
    function scrollToTab(first) {
        const last = Math.max(0, root.items.length - root.tabsInView)
        itemStrip.contentX = Math.min(Math.max(0, first), last) * root.tabStep
    }

    // Scrolls the item tab at `index` into view when it is not.
    function showTab(index) {
        if (index < root.firstInView)
            scrollToTab(index)
        else if (index >= root.firstInView + root.tabsInView)
            scrollToTab(index - root.tabsInView + 1)
    }

    function centreSelected() {
        const index = root.items.findIndex(item => item.id === root.selected)
        scrollToTab(index < 0 ? root.firstInView : index - Math.floor((root.tabsInView - 1) / 2))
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
        StripScrollButton {
            name: "向左滚动标签页"
            symbol: "chevron.backward"
            enabled: root.firstInView > 0
            onClicked: root.scrollToTab(root.firstInView - 1)
        }
        Flickable {
            id: itemStrip
            objectName: "itemTabs"
            // Never wider than the room there is (none before the strip's first layout).
            width: Math.max(0, Math.min(root.overflows ? root.tabsInView * root.tabStep - 6 : root.itemSpace,
                                        root.itemSpace - (root.overflows ? 2 * (root.scrollButtonWidth + 6) : 0)))
            height: parent.height
            contentWidth: itemRow.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            // Scrolled only by whole tabs: a drag would stop with a tab cut at the edge.
            interactive: false
            clip: true
            // A strip that appears or is resized is laid out anew: the selected tab is centred
            // against its real width.
            onWidthChanged: Qt.callLater(root.centreSelected)

            WheelHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: event => {
                    const delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
                    if (delta !== 0)
                        root.scrollToTab(root.firstInView + (delta < 0 ? 1 : -1))
                }
            }

            Row {
                id: itemRow
                height: parent.height
                spacing: 6
                Repeater {
                    model: root.items
                    WorkspaceTab {
                        required property var modelData
                        required property int index
                        objectName: "workspaceTab_" + modelData.id
                        anchors.verticalCenter: parent.verticalCenter
                        width: root.tabWidth
                        title: modelData.title
                        icon: modelData.icon
                        isSelected: root.selected === modelData.id
                        inView: index >= root.firstInView && index < root.firstInView + root.tabsInView
                        closable: true
                        onActivated: root.open(modelData.id)
                        onCloseRequested: root.close(modelData.id)
                        onFocused: root.showTab(index)
                    }
                }
            }
        }
        StripScrollButton {
            name: "向右滚动标签页"
            symbol: "chevron.forward"
            enabled: root.firstInView + root.tabsInView < root.items.length
            onClicked: root.scrollToTab(root.firstInView + 1)
        }
    }

    // One of the two arrows beside the item tabs, shown only while they do not all fit.
    component StripScrollButton: AbstractButton {
        id: scrollButton

        property string name
        property string symbol

        visible: root.overflows
        anchors.verticalCenter: parent.verticalCenter
        width: root.scrollButtonWidth
        height: 32
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.Button
        Accessible.name: name
        Accessible.onPressAction: if (enabled) clicked()
        StorybookToolTip {
            visible: scrollButton.hovered
            text: scrollButton.name
            delay: 600
        }

        contentItem: Item {
            Rectangle {
                anchors.centerIn: parent
                width: 26
                height: 26
                radius: 13
                color: scrollButton.hovered && scrollButton.enabled ? root.kivoraPalette.card : "transparent"
            }
            SymbolIcon {
                anchors.centerIn: parent
                name: scrollButton.symbol
                size: 16
                color: root.kivoraPalette.inkMuted
                opacity: scrollButton.enabled ? 1 : 0.35
            }
        }
        background: null
    }

    component WorkspaceTab: Item {
        id: tab

        property string title
        property string icon
        property bool isSelected: false
        property bool closable: true
        // Whether the strip shows the tab; one scrolled out is transparent, which tells a
        // screen reader it does not show (the strip's clip alone tells it nothing).
        property bool inView: true
        readonly property bool hovered: tabHover.hovered

        signal activated()
        signal closeRequested()
        signal focused()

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
            opacity: tab.inView ? 1 : 0
            leftPadding: tab.closable ? 26 : 10
            rightPadding: tab.closable ? 26 : 10
            // A tab of the strip's page tab list, read as one.
            Accessible.role: Accessible.PageTab
            Accessible.name: tab.title
            // A tab is one choice of the strip: readers say which one is chosen.
            Accessible.selectable: true
            Accessible.selected: tab.isSelected
            Accessible.onPressAction: tab.activated()
            // The close button inside the tab has a tip of its own: one tip at a time.
            StorybookToolTip {
                visible: tab.hovered && !closeButton.hovered
                text: tab.title
                delay: 600
            }
            onClicked: tab.activated()
            onActiveFocusChanged: if (activeFocus) tab.focused()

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
            opacity: tab.inView ? (tab.hovered || tab.isSelected ? 1 : 0.7) : 0
            Accessible.role: Accessible.Button
            Accessible.name: "关闭《" + tab.title + "》标签页"
            Accessible.onPressAction: tab.closeRequested()
            StorybookToolTip {
                visible: closeButton.hovered
                text: "关闭标签页"
                delay: 600
            }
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
