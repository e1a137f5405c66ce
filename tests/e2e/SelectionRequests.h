#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>

namespace kivora::test {

/// Counts the requests for the clipboard that this process owns while it lives. A program
/// under test asks this process for the clipboard (its formats, then the data) and waits
/// for each answer with its window held; this process answers only while it runs its own
/// event loop, never while it waits on the program's screen-reader answers. So a test waits
/// here, with its event loop running, until the program has had what it asked for.
class SelectionRequests : public QAbstractNativeEventFilter {
public:
    SelectionRequests();
    ~SelectionRequests() override;
    SelectionRequests(const SelectionRequests &) = delete;
    SelectionRequests &operator=(const SelectionRequests &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override;

    int count() const { return m_count; }
    /// At least `requests` requests came and none for `quietMs` after the last one.
    bool settled(int requests, int quietMs) const;

private:
    int m_count = 0;
    QElapsedTimer m_sinceLast;
};

} // namespace kivora::test
