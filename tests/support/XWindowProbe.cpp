/*
 * Looks at and acts on the windows of an X display from outside the program that owns them, over a
 * connection of its own. A test usually starts with a search among the root window's children, by
 * title or by process, and passes the window id it gets to the other methods. Queries wait for the
 * server's reply and turn a failed one into an empty or default result, so a window that vanishes
 * meanwhile does no harm. Requests that change something are only flushed: their effect may show
 * later, and a test has to wait for it.
 */
#include "tests/support/XWindowProbe.h"

#include "tests/support/XDisplayConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kivora::test {

namespace {

// xcb replies are malloc'ed and must be freed by the caller.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Lets the reply type be deduced at each call. A failed request yields a null reply, which the
// callers test for; the unique_ptr does not call free on null.
template <typename Reply>
ReplyPtr<Reply> owned(Reply *reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

constexpr uint32_t minimumSizeFlag = 1u << 4; // PMinSize in WM_NORMAL_HINTS
constexpr uint32_t maximumSizeFlag = 1u << 5; // PMaxSize
constexpr uint32_t motifDecorationsFlag = 1u << 1; // MWM_HINTS_DECORATIONS

} // namespace

XWindowProbe::XWindowProbe()
{
    m_connection = connectToDisplay();
    // Without a connection the two searches return nullopt. The other methods use the connection
    // directly and need one that was made.
    if (!m_connection)
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

XWindowProbe::~XWindowProbe()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

uint32_t XWindowProbe::atom(const char *name)
{
    // The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE comes
    // back only when the request itself fails.
    auto reply = owned(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

QString XWindowProbe::title(uint32_t window)
{
    const uint32_t netName = atom("_NET_WM_NAME");
    // The UTF-8 title of the newer convention wins; the older property is read only when that one
    // is missing or empty. The length of 1024 counts 32-bit units, so up to 4096 bytes of a title
    // are read.
    for (uint32_t property : {netName, uint32_t(XCB_ATOM_WM_NAME)}) {
        auto reply = owned(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0) {
            return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
        }
    }
    return {};
}

// Only direct children of the root are examined, and the title must match exactly. A window that a
// window manager has put inside a frame is therefore not reached itself.
std::optional<uint32_t> XWindowProbe::findWindow(const QString &wanted)
{
    if (!m_connection)
        return std::nullopt;
    auto tree = owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attributes = owned(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
        // The map state is tested first, which spares hidden windows the further round trips for
        // the title.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && title(children[i]) == wanted)
            return children[i];
    }
    return std::nullopt;
}

// A program can own several visible windows, small helper windows among them, so the one with the
// largest area is returned: 800 by 600 wins over 1 by 1.
std::optional<uint32_t> XWindowProbe::findWindowOfProcess(qint64 pid)
{
    if (!m_connection)
        return std::nullopt;
    auto tree = owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return std::nullopt;
    const uint32_t pidAtom = atom("_NET_WM_PID");
    std::optional<uint32_t> largest;
    qint64 largestArea = 0;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attributes = owned(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        auto owner = owned(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        // A missing property, or one of another type than CARDINAL, has a value length of 0 and is
        // skipped before its value is read.
        if (!owner || xcb_get_property_value_length(owner.get()) < int(sizeof(uint32_t))
            || *static_cast<const uint32_t *>(xcb_get_property_value(owner.get())) != uint32_t(pid))
            continue;
        const QSize extent = size(children[i]);
        // The strict comparison keeps the earlier of two equally large windows, and passes over a
        // window whose size could not be read by then only if another has a larger area.
        if (qint64(extent.width()) * extent.height() > largestArea) {
            largestArea = qint64(extent.width()) * extent.height();
            largest = children[i];
        }
    }
    return largest;
}

QSize XWindowProbe::size(uint32_t window)
{
    auto geometry = owned(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    // The size leaves out the window's border. A failed request gives an invalid QSize, not a size
    // of zero.
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

std::optional<QSize> XWindowProbe::minimumSize(uint32_t window)
{
    return sizeHint(window, minimumSizeFlag, 5);
}

std::optional<QSize> XWindowProbe::maximumSize(uint32_t window)
{
    return sizeHint(window, maximumSizeFlag, 7);
}

// Reads the pair of fields at index and index + 1, the width and the height. The minimum size
// starts at index 5 and the maximum size at index 7.
std::optional<QSize> XWindowProbe::sizeHint(uint32_t window, uint32_t flag, int index)
{
    auto reply = owned(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
        nullptr));
    // The property may be shorter than asked for. The pair at index 5 needs 7 fields, which is 28
    // bytes; the pair at index 7 needs 36.
    if (!reply || xcb_get_property_value_length(reply.get()) < int((index + 2) * sizeof(uint32_t)))
        return std::nullopt;
    // Layout: flags, x, y, width, height, min_width, min_height, max_width, max_height, ...
    const auto *hints = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The fields are present even when the program did not set them; only the flag tells that
    // their values count.
    if (!(hints[0] & flag))
        return std::nullopt;
    return QSize(int(hints[index]), int(hints[index + 1]));
}

QString XWindowProbe::atomName(uint32_t atom)
{
    auto reply = owned(xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    if (!reply)
        return {};
    // The name in the reply has no terminating null, so its length must be passed along.
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

// An empty list means that the window has no state set or that the request failed. Each state
// costs a further round trip for its name.
QStringList XWindowProbe::netWmStates(uint32_t window)
{
    auto reply = owned(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr));
    QStringList states;
    if (!reply)
        return states;
    const auto *atoms = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / int(sizeof(uint32_t)); ++i)
        states << atomName(atoms[i]);
    return states;
}

bool XWindowProbe::wantsDecorations(uint32_t window)
{
    const uint32_t motifHints = atom("_MOTIF_WM_HINTS");
    auto reply = owned(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, motifHints, motifHints, 0, 5), nullptr));
    // A window without these hints leaves the choice to the window manager, which counts as
    // wanting decorations.
    if (!reply || xcb_get_property_value_length(reply.get()) < int(3 * sizeof(uint32_t)))
        return true;
    // Layout: flags, functions, decorations, ...
    const auto *hints = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The decorations field counts only when its flag is set: flags 2 with decorations 0 gives
    // false, while flags 0 gives true whatever the field holds.
    return !(hints[0] & motifDecorationsFlag) || hints[2] != 0;
}

// Finds out by trying: the grab fails while another client holds the keyboard, as an open popup
// may. A grab that succeeds is given back at once.
bool XWindowProbe::canGrabKeyboard()
{
    auto reply = owned(xcb_grab_keyboard_reply(
        m_connection,
        xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    if (grabbed)
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    // The ungrab has no reply to wait for; left in the output buffer, it would keep the keyboard
    // grabbed by the probe.
    xcb_flush(m_connection);
    return grabbed;
}

// Works as canGrabKeyboard() does, but for the pointer, which is grabbed separately.
bool XWindowProbe::canGrabPointer()
{
    auto reply = owned(xcb_grab_pointer_reply(
        m_connection,
        xcb_grab_pointer(m_connection, 0, m_root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    if (grabbed)
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    return grabbed;
}

// Asks the program to close the window, as a window manager does for its close button. The program
// decides what follows, so the window may stay open.
void XWindowProbe::requestClose(uint32_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
}

void XWindowProbe::takeFocus()
{
    // Giving the focus to the root window takes it away from the program's window that had it.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_root, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

void XWindowProbe::resize(uint32_t window, QSize size)
{
    const uint32_t values[] = {uint32_t(size.width()), uint32_t(size.height())};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(m_connection);
}

void XWindowProbe::setGeometry(uint32_t window, const QRect &geometry)
{
    // The values must stand in the order of the mask's bits: x, y, width, height. A negative
    // position survives the cast, since the server reads the low bits as a signed number.
    const uint32_t values[] = {uint32_t(geometry.x()), uint32_t(geometry.y()), uint32_t(geometry.width()),
                               uint32_t(geometry.height())};
    xcb_configure_window(m_connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(m_connection);
}

QImage XWindowProbe::grab(uint32_t window)
{
    const QSize extent = size(window);
    // The server refuses the request for a window that is not viewable or reaches beyond the
    // screen, and the result is then a null image.
    auto reply = owned(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(extent.width()),
                      uint16_t(extent.height()), ~0u),
        nullptr));
    // Only 24-bit depth with four bytes per pixel fits the image format below: a window of 200 by
    // 100 must bring at least 80000 bytes.
    if (!reply || reply->depth != 24
        || xcb_get_image_data_length(reply.get()) < extent.width() * extent.height() * 4)
        return {};
    const QImage shared(xcb_get_image_data(reply.get()), extent.width(), extent.height(), extent.width() * 4,
                        QImage::Format_RGB32);
    // The first image only points into the reply, which is freed on return, so the caller needs a
    // deep copy.
    return shared.copy();
}

} // namespace kivora::test
