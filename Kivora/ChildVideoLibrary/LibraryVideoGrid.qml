import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary
import "qrc:/qt/qml/Kivora/DesignSystem/ScrollIntoView.js" as ScrollIntoView

// The grid of library videos of the free or the reward section: columns 188 to 290 wide,
// 16 apart, rows 18 apart; or, with no video listed, the section's empty state. A card
// opens its video unless the cards are disabled.
//
// The grid is as high as all its rows, every row as high as the tallest card the grid can
// have; but only the cards within the visible part of the view the page scrolls in are made
// at once (with their covers), and those half a screen around it afterwards, so a large
// library opens as fast as a small one.
//
// For the keyboard the grid is one stop of the Tab order: the arrows, Page Up/Down, Home and
// End move among all its cards, made or not; the page scrolls to the card, which the grid
// then makes and focuses, and Return or Space opens it.
FocusScope {
    id: root

    required property LibraryVideoGridModel grid
    property bool cardsEnabled: false
    property string emptyTitle
    property string emptySymbol
    property string emptyDescription
    /// The view the page scrolls in; the nearest Flickable around the grid when not given.
    /// Without one every card is made.
    property Flickable viewport: null

    signal open(string videoID)

    readonly property int columns: Math.max(1, Math.floor((width + 16) / (188 + 16)))
    readonly property real cellWidth: Math.min(290, (width - 16 * (columns - 1)) / columns)
    readonly property int rows: Math.ceil(grid.count / columns)
    readonly property real rowHeight: tallest.implicitHeight + 2 + 18

    // The part of the grid in view, in the grid's own coordinates.
    property real shownTop: 0
    property real shownBottom: 0
    property var followed: []

    // The card the keyboard is on.
    property int keyIndex: 0

    implicitHeight: grid.count > 0 ? rows * rowHeight - 18 : empty.implicitHeight
    activeFocusOnTab: grid.count > 0 && cardsEnabled

    // Puts the keyboard on card `index` (kept within the grid) and scrolls the page to it.
    function moveKeyTo(index) {
        root.keyIndex = Math.max(0, Math.min(root.grid.count - 1, index))
        root.revealKeyCard()
    }
    function revealKeyCard() {
        const view = root.viewport
        if (!view || !view.contentItem || root.grid.count === 0)
            return
        const top = root.mapToItem(view.contentItem, 0, Math.floor(root.keyIndex / root.columns) * root.rowHeight).y
        ScrollIntoView.revealSpan(view, top, top + root.rowHeight - 18, 12)
    }
    // Whole rows of cards in the page's view.
    function rowsPerPage() {
        return Math.max(1, Math.floor((root.viewport ? root.viewport.height : root.height) / root.rowHeight))
    }
    function keyMove(event) {
        switch (event.key) {
        case Qt.Key_Left: return -1
        case Qt.Key_Right: return 1
        case Qt.Key_Up: return -root.columns
        case Qt.Key_Down: return root.columns
        case Qt.Key_PageUp: return -root.columns * root.rowsPerPage()
        case Qt.Key_PageDown: return root.columns * root.rowsPerPage()
        case Qt.Key_Home: return -root.grid.count
        case Qt.Key_End: return root.grid.count
        }
        return 0
    }

    Keys.onPressed: event => {
        const move = root.keyMove(event)
        if (move === 0 || event.modifiers & (Qt.ControlModifier | Qt.AltModifier))
            return
        // At the first or last card the key leaves the grid to the page.
        const target = Math.max(0, Math.min(root.grid.count - 1, root.keyIndex + move))
        if (target === root.keyIndex && move !== -root.grid.count && move !== root.grid.count)
            return
        root.moveKeyTo(target)
        event.accepted = true
    }
    onActiveFocusChanged: if (activeFocus) revealKeyCard()

    function scheduleShown() {
        Qt.callLater(root.updateShown)
    }
    function updateShown() {
        const view = root.viewport
        let top = 0
        let bottom = root.height
        if (view && view.contentItem) {
            top = view.contentItem.mapToItem(root, 0, view.contentY).y
            bottom = top + view.height
        }
        root.shownTop = Math.max(0, Math.min(root.height, top))
        root.shownBottom = Math.max(root.shownTop, Math.min(root.height, bottom))
        cards.contentY = root.shownTop
    }
    // The grid moves within the view when anything between them moves.
    function follow() {
        unfollow()
        if (!root.viewport) {
            for (let item = root.parent; item; item = item.parent) {
                if (item instanceof Flickable) {
                    root.viewport = item
                    break
                }
            }
        }
        const view = root.viewport
        if (!view)
            return
        const items = []
        for (let item = root; item && item !== view.contentItem; item = item.parent)
            items.push(item)
        items.forEach(item => item.yChanged.connect(root.scheduleShown))
        root.followed = items
        view.contentYChanged.connect(root.scheduleShown)
        view.heightChanged.connect(root.scheduleShown)
    }
    function unfollow() {
        root.followed.forEach(item => item.yChanged.disconnect(root.scheduleShown))
        root.followed = []
        if (root.viewport) {
            root.viewport.contentYChanged.disconnect(root.scheduleShown)
            root.viewport.heightChanged.disconnect(root.scheduleShown)
        }
    }
    Component.onCompleted: {
        follow()
        updateShown()
    }
    Component.onDestruction: unfollow()
    onHeightChanged: scheduleShown()
    onVisibleChanged: scheduleShown()

    VideoEmptyState {
        id: empty
        visible: root.grid.count === 0
        width: parent.width
        title: root.emptyTitle
        symbol: root.emptySymbol
        description: root.emptyDescription
    }

    // Never shown: the card with every line the grid's cards have, and the longest name.
    LibraryVideoCardView {
        id: tallest
        visible: false
        width: root.cellWidth
        enabled: false
        videoID: ""
        name: root.grid.tallestCard.name || ""
        coverSource: ""
        lengthText: ""
        progressText: root.grid.tallestCard.progress ? "已看 0:00" : ""
        progressSymbol: "clock"
        tagText: root.grid.tallestCard.tags ? "标签" : ""
        cacheText: root.grid.tallestCard.cache ? "缓存" : ""
        cacheSymbol: "arrow.down.circle"
        cacheFailed: false
        resumeNote: root.grid.tallestCard.resumeNote === true
        Accessible.ignored: true
    }

    GridView {
        id: cards
        objectName: "videoGrid"
        visible: root.grid.count > 0
        interactive: false
        // The view follows its scrolling parent: it lies over the shown part only.
        y: root.shownTop
        width: root.width + 16
        height: root.shownBottom - root.shownTop
        cellWidth: root.cellWidth + 16
        cellHeight: root.rowHeight
        // The cards just out of sight are made in the background, after the ones in view.
        cacheBuffer: root.viewport ? root.viewport.height / 2 : 0
        // No current card: a view keeps its current item made even out of sight.
        currentIndex: -1
        keyNavigationEnabled: false
        model: root.grid
        // The focused card, once made, takes the keyboard inside the grid.
        focus: true
        onCountChanged: {
            currentIndex = -1
            root.keyIndex = Math.min(root.keyIndex, Math.max(0, count - 1))
            root.scheduleShown()
        }
        // A new list of videos or a change of size may move the view by itself.
        onContentYChanged: {
            if (contentY !== root.shownTop)
                root.scheduleShown()
        }

        delegate: Item {
            id: cell
            required property var model
            required property int index
            // Set once the card is whole: a card focused while it is being made would keep
            // its place in the Tab order.
            property bool made: false
            Component.onCompleted: made = true
            width: root.cellWidth
            height: root.rowHeight - 18
            LibraryVideoCardView {
                anchors.fill: parent
                focus: cell.made && cell.index === root.keyIndex
                enabled: root.cardsEnabled
                videoID: cell.model.videoID
                name: cell.model.name
                coverSource: cell.model.coverSource
                lengthText: cell.model.lengthText
                progressText: cell.model.progressText
                progressSymbol: cell.model.progressSymbol
                tagText: cell.model.tagText
                cacheText: cell.model.cacheText
                cacheSymbol: cell.model.cacheSymbol
                cacheFailed: cell.model.cacheFailed
                resumeNote: cell.model.resumeNote
                onChosen: id => root.open(id)
            }
        }
    }
}
