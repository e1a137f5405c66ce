/*
 * Counts X selection requests and times the quiet after the last, within the application object's
 * lifetime.
 */
#include "tests/e2e/SelectionRequests.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

namespace kivora::test {

SelectionRequests::SelectionRequests()
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

SelectionRequests::~SelectionRequests()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool SelectionRequests::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // The masked top bit only marks events sent with SendEvent.
    if (eventType == "xcb_generic_event_t"
        && (static_cast<const xcb_generic_event_t *>(message)->response_type & ~0x80) == XCB_SELECTION_REQUEST) {
        ++m_count;
        m_sinceLast.start();
    }
    // False lets Qt still answer the request.
    return false;
}

bool SelectionRequests::settled(int requests, int quietMs) const
{
    // The timer is invalid before any request, so even settled(0, 0) is false.
    return m_count >= requests && m_sinceLast.isValid() && m_sinceLast.elapsed() >= quietMs;
}

} // namespace kivora::test
