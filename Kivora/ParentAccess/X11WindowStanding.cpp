#include "Kivora/ParentAccess/X11WindowStanding.h"

#include <QGuiApplication>
#include <QRect>
#include <QSet>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace kivora::X11WindowStanding {

namespace {

template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
XcbReply<Reply> owned(Reply *reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

/// The child of the root window that holds `window`: the window manager's frame, or the
/// window itself without one.
xcb_window_t topLevelOf(xcb_connection_t *connection, xcb_window_t window, xcb_window_t &root)
{
    for (int depth = 0; depth < 16; ++depth) {
        const auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

/// The area a visible, drawn child of the root covers; empty for anything else.
QRect visibleArea(xcb_connection_t *connection, xcb_window_t window)
{
    const auto attributes =
        owned(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE
        || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
        return {};
    const auto geometry = owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return {};
    return QRect(geometry->x, geometry->y, geometry->width, geometry->height);
}

/// The root's children that hold this program's own shown windows (dialogs over the
/// locked window, its covers): they never count as covering it.
QSet<xcb_window_t> ownTopLevels(xcb_connection_t *connection)
{
    QSet<xcb_window_t> frames;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || !window->handle())
            continue;
        xcb_window_t root = XCB_WINDOW_NONE;
        frames.insert(topLevelOf(connection, xcb_window_t(window->winId()), root));
    }
    return frames;
}

} // namespace

Standing of(QWindow *window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window || !window->handle())
        return Standing::unknown;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const auto attributes =
        owned(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!attributes)
        return Standing::unknown;
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return Standing::unmapped;
    xcb_window_t root = XCB_WINDOW_NONE;
    const xcb_window_t frame = topLevelOf(connection, id, root);
    const QRect area = visibleArea(connection, frame);
    const auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (frame == XCB_WINDOW_NONE || !tree)
        return Standing::unknown;
    // The root's children come bottom first: whatever follows the frame stands above it.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    const QSet<xcb_window_t> own = ownTopLevels(connection);
    bool above = false;
    for (int index = 0; index < count; ++index) {
        if (children[index] == frame) {
            above = true;
            continue;
        }
        if (above && !own.contains(children[index]) && visibleArea(connection, children[index]).intersects(area))
            return Standing::covered;
    }
    return Standing::onTop;
}

} // namespace kivora::X11WindowStanding
