/*
 * Tracks which history navigation belongs to the focused window. Focus changes and publishers
 * being added or removed all lead to `refresh`, which searches again and signals only when the
 * result differs.
 */
#include "Kivora/Navigation/FocusedHistoryNavigation.h"

#include "Kivora/Navigation/HistoryNavigationPublisher.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQuickWindow>

#include <ranges>

namespace kivora {

FocusedHistoryNavigation::FocusedHistoryNavigation()
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FocusedHistoryNavigation::refresh);
}

FocusedHistoryNavigation &FocusedHistoryNavigation::shared()
{
    // Created on first use and never deleted, so references to it stay valid until the program
    // exits.
    static FocusedHistoryNavigation *const instance = new FocusedHistoryNavigation();
    return *instance;
}

FocusedHistoryNavigation *FocusedHistoryNavigation::create(QQmlEngine *, QJSEngine *)
{
    FocusedHistoryNavigation &instance = shared();
    // Without this the QML engine could delete an object that C++ code still uses.
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

std::optional<HistoryNavigationActions> FocusedHistoryNavigation::actions() const
{
    return m_navigation ? std::optional(m_navigation->actions()) : std::nullopt;
}

void FocusedHistoryNavigation::add(HistoryNavigationPublisher *publisher)
{
    m_publishers.append(publisher);
    refresh();
}

void FocusedHistoryNavigation::remove(HistoryNavigationPublisher *publisher)
{
    // Removed before the new search, so `refresh` cannot pick the departing publisher.
    m_publishers.removeAll(publisher);
    refresh();
}

void FocusedHistoryNavigation::refresh()
{
    const QWindow *focused = QGuiApplication::focusWindow();
    HistoryNavigation *found = nullptr;
    if (focused) {
        // Newest first: with A then B in one window, B wins, but A is used while B publishes null.
        for (const HistoryNavigationPublisher *publisher : std::views::reverse(m_publishers)) {
            if (publisher->window() == focused && publisher->navigation()) {
                found = publisher->navigation();
                break;
            }
        }
    }
    // Compared by address: a navigation that was just destroyed still counts as a change.
    if (found == m_published)
        return;
    // Kept only for comparing; `m_navigation` is the pointer that clears itself on destruction.
    m_published = found;
    m_navigation = found;
    emit navigationChanged();
}

} // namespace kivora
