#pragma once

#include "Kivora/Navigation/HistoryNavigation.h"
#include "Kivora/Navigation/HistoryNavigationActions.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class HistoryNavigationPublisher;

/// The navigation of the window that has focus: what the last publisher in that window
/// publishes, or null when the focused window publishes none (no history controls, or
/// hidden ones) or no window of the program has focus. The history commands act on it.
///
/// One shared object on the GUI thread; QML sees it as the singleton
/// `FocusedHistoryNavigation`.
class FocusedHistoryNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(kivora::HistoryNavigation *navigation READ navigation NOTIFY navigationChanged)

public:
    static FocusedHistoryNavigation &shared();
    static FocusedHistoryNavigation *create(QQmlEngine *, QJSEngine *);

    HistoryNavigation *navigation() const { return m_navigation; }
    /// A snapshot of the focused navigation; none without one.
    std::optional<HistoryNavigationActions> actions() const;

    void add(HistoryNavigationPublisher *publisher);
    void remove(HistoryNavigationPublisher *publisher);
    /// Looks again after a publisher moved, or changed what it publishes.
    void refresh();

signals:
    void navigationChanged();

private:
    FocusedHistoryNavigation();

    QList<HistoryNavigationPublisher *> m_publishers;
    QPointer<HistoryNavigation> m_navigation;
    const HistoryNavigation *m_published = nullptr;
};

} // namespace kivora
