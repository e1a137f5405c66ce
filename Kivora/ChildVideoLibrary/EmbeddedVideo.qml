import QtQuick

// Shows a web page's own item (the locked web view of a site or the web player of a library
// video) filling this area. The item stays its player's: it is only placed here, and taken
// out again when another page or none replaces it.
Item {
    id: root

    // The page's QQuickItem; anything else shows nothing.
    property QtObject web
    property Item placed: null

    function place() {
        const page = root.web instanceof Item ? root.web : null
        if (root.placed === page)
            return
        if (root.placed) {
            root.placed.anchors.fill = undefined
            root.placed.parent = null
        }
        root.placed = page
        if (page) {
            page.parent = root
            page.anchors.fill = root
            page.visible = true
        }
    }
    onWebChanged: place()
    Component.onCompleted: place()
    Component.onDestruction: {
        if (root.placed)
            root.placed.parent = null
    }
}
