.pragma library

// Scrolls `flickable` the least that shows the part of its content from `top` to `bottom`
// (in the content's coordinates) with `margin` around it, or its top when taller than the view.
function revealSpan(flickable, top, bottom, margin) {
    const viewTop = flickable.contentY
    const viewBottom = viewTop + flickable.height
    const highest = Math.max(0, flickable.contentHeight - flickable.height)
    let target = viewTop
    if (top - margin < viewTop || bottom - top + 2 * margin > flickable.height)
        target = top - margin
    else if (bottom + margin > viewBottom)
        target = bottom + margin - flickable.height
    flickable.contentY = Math.max(0, Math.min(highest, target))
}

// Scrolls every scrolling view around `item` so that the item shows, innermost first. The
// item views (lists and grids) are left alone: they move to their own current item. A text
// field taller than a view around it (a text area in its own scroll view) shows its cursor.
function reveal(item, margin) {
    for (let view = item.parent; view; view = view.parent) {
        const scrolls = view.flickableDirection !== undefined && view.contentItem
        const itemView = view.currentIndex !== undefined
        if (!scrolls || itemView)
            continue
        let place = item.mapToItem(view.contentItem, 0, 0, item.width, item.height)
        if (item.cursorRectangle !== undefined && place.height + 2 * margin > view.height)
            place = item.mapToItem(view.contentItem, item.cursorRectangle)
        revealSpan(view, place.y, place.y + place.height, margin)
    }
}
