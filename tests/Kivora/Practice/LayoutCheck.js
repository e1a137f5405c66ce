.pragma library

// Checks that a rendered page looks finished: no text cut off or elided, no text or control
// outside the page, and no two items of one row or column on top of each other.

function shows(item) {
    return item.visible && item.opacity > 0 && item.width > 0 && item.height > 0
}

// Shadows and other effects reach past their item on purpose.
function isEffect(item) {
    return String(item).indexOf("ShaderEffect") >= 0
}

function rectIn(item, page) {
    const topLeft = item.mapToItem(page, 0, 0)
    return { x: topLeft.x, y: topLeft.y, width: item.width, height: item.height }
}

function describe(item) {
    return (item.objectName || String(item)) + (item.text !== undefined ? " \"" + item.text + "\"" : "")
}

function overlaps(a, b) {
    const slack = 0.5
    return a.x + slack < b.x + b.width && b.x + slack < a.x + a.width && a.y + slack < b.y + b.height && b.y + slack < a.y + a.height
}

function isLayout(item) {
    // Rows, columns and their Layout counterparts all have `spacing` and stack their children.
    return item.spacing !== undefined && item.children !== undefined && item.text === undefined
}

// A list of problems; empty when the page looks finished.
function problems(page) {
    const found = []
    const visit = item => {
        if (!shows(item) || isEffect(item))
            return
        const rect = rectIn(item, page)
        // Texts and controls (decorations such as shadows and sprite sheets may reach out).
        if (item.text !== undefined && (rect.x < -0.5 || rect.y < -0.5 || rect.x + rect.width > page.width + 0.5 || rect.y + rect.height > page.height + 0.5))
            found.push(describe(item) + " lies outside the page")
        if (item.text !== undefined && item.truncated !== undefined) {
            if (item.truncated)
                found.push(describe(item) + " is cut off")
            if (item.wrapMode === 0 && item.contentWidth > item.width + 1)
                found.push(describe(item) + " is wider than its space")
        }
        if (isLayout(item)) {
            const shown = []
            for (let i = 0; i < item.children.length; ++i) {
                if (shows(item.children[i]))
                    shown.push(item.children[i])
            }
            for (let i = 0; i < shown.length; ++i) {
                for (let j = i + 1; j < shown.length; ++j) {
                    if (overlaps(rectIn(shown[i], page), rectIn(shown[j], page)))
                        found.push(describe(shown[i]) + " overlaps " + describe(shown[j]))
                }
            }
        }
        for (let i = 0; i < item.children.length; ++i)
            visit(item.children[i])
    }
    visit(page)
    return found
}
