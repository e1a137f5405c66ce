.pragma library

// Where the keyboard goes on when a page or a step of a page opens. An item may declare
// `taskFocus`: the item (or the part of it, which may declare its own) its task goes on at;
// a Loader goes on at its item; anything else at its first control of the Tab order.

// Whether `item` lies inside `area` (or is it).
function holds(area, item) {
    for (let inside = item; inside; inside = inside.parent) {
        if (inside === area)
            return true
    }
    return false
}

// Whether `item` takes the keyboard itself: a control of the Tab order, shown and enabled.
function takesKeys(item) {
    return item.visible && item.enabled && item.activeFocusOnTab === true
}

// The first control of the Tab order inside `container`; null for none.
function firstControlIn(container) {
    const first = container.nextItemInFocusChain(true)
    return first && first !== container && holds(container, first) && takesKeys(first) ? first : null
}

function isLoader(item) {
    return item.sourceComponent !== undefined && item.status !== undefined && item.item !== undefined
}

// The control where the task of `item` goes on; null while it shows none.
function entryOf(item) {
    let at = item
    for (let depth = 0; at && depth < 32; ++depth) {
        if (!at.visible)
            return null
        if (at.taskFocus !== undefined && at.taskFocus !== null && at.taskFocus !== at) {
            at = at.taskFocus
            continue
        }
        if (takesKeys(at))
            return at
        if (isLoader(at) && at.item) {
            at = at.item
            continue
        }
        return firstControlIn(at)
    }
    return null
}

// The control where the task goes on after the one that had the keyboard inside `area` went
// away from `lost` (the item the keyboard fell back to, or the hidden control): the entry
// of the nearest item around it that shows one, up to `area`. Null while none shows one.
function entryAround(lost, area) {
    for (let around = lost; around; around = around.parent) {
        const entry = around.visible ? entryOf(around) : null
        if (entry)
            return entry
        if (around === area)
            break
    }
    return null
}
