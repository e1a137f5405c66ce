#pragma once

#include "Kivora/Navigation/HistoryNavigation.h"
#include "KivoraCore/Navigation/NavigationHistory.h"
#include "KivoraCore/Navigation/TitledHistoryRoute.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kivora {

/// The navigator of one screen: owns its back/forward history and moves through it with
/// the screen's consent. Main thread only.
///
/// The screen sets two hooks before the user can move. `intercept` gets the route shown
/// now, the route asked for and a proceed action: it may call the action at once, later
/// (after the child confirmed leaving a running round, say) or never, which refuses the
/// move. `apply` makes the screen show a route; it runs after the history has changed.
/// Until the screen sets them every move proceeds at once and applying does nothing.
///
/// A proceed action moves at most once, and only while the history still stands where the
/// request started, so a late answer never overrides a newer move. Every operation
/// changes the history in one step (one `historyChanged`), and hooks run after it.
template <TitledHistoryRoute Route>
class HistoryNavigator : public HistoryNavigation {
public:
    using Proceed = std::function<void()>;
    using Intercept = std::function<void(const Route &from, const Route &to, Proceed proceed)>;
    using Apply = std::function<void(const Route &route)>;

    HistoryNavigator(Route first, int limit, QObject *parent = nullptr)
        : HistoryNavigation(parent), m_history(std::move(first), limit)
    {
    }

    const NavigationHistory<Route> &history() const { return m_history; }
    void setHistory(NavigationHistory<Route> history)
    {
        change([&](NavigationHistory<Route> &h) { h = std::move(history); });
    }

    const Route &current() const { return m_history.current(); }
    bool canGoBack() const override { return m_history.canGoBack(); }
    bool canGoForward() const override { return m_history.canGoForward(); }
    std::optional<QString> backTitle() const override { return titleOf(m_history.previous()); }
    std::optional<QString> forwardTitle() const override { return titleOf(m_history.next()); }

    /// An empty hook restores the default (proceed at once).
    void setIntercept(Intercept intercept)
    {
        m_intercept = intercept ? std::move(intercept) : Intercept(proceedAtOnce);
    }
    /// An empty hook restores the default (do nothing).
    void setApply(Apply apply) { m_apply = apply ? std::move(apply) : Apply([](const Route &) {}); }

    /// A move the user chose. Asking for the current route does nothing, not even ask.
    void request(const Route &route)
    {
        if (route == current())
            return;
        const Route from = current();
        ask(from, route, [this, from, route] {
            if (!(current() == from))
                return;
            change([&](NavigationHistory<Route> &h) { h.visit(route); });
            applyRoute(route);
        });
    }

    void back() override { step(Direction::back); }
    void forward() override { step(Direction::forward); }

    /// Shows `route` in place of the current one without recording a move; no hook runs.
    void replaceCurrent(const Route &route)
    {
        change([&](NavigationHistory<Route> &h) { h.replace(route); });
    }

    /// Lets the history follow a screen that already shows `route`; no hook runs.
    void record(const Route &route)
    {
        change([&](NavigationHistory<Route> &h) { h.visit(route); });
    }

    /// Drops every stored route that matches; when the current one matched and was
    /// replaced, the screen is made to show its replacement. Never asks the screen.
    template <std::predicate<const Route &> Predicate>
    void remove(Predicate matches)
    {
        bool replaced = false;
        change([&](NavigationHistory<Route> &h) { replaced = h.removeAll(matches); });
        if (replaced)
            applyRoute(current());
    }

    /// Ends a running activity: from a transient route, steps back, or with nowhere to go
    /// back to shows `fallback` in its place. The owner's own decision, so it never asks.
    void leaveTransient(const Route &fallback)
    {
        if (!current().isTransient())
            return;
        std::optional<Route> previous;
        change([&](NavigationHistory<Route> &h) { previous = h.back(); });
        if (previous) {
            applyRoute(*previous);
            return;
        }
        replaceCurrent(fallback);
        applyRoute(fallback);
    }

private:
    enum class Direction { back, forward };

    static void proceedAtOnce(const Route &, const Route &, Proceed proceed) { proceed(); }

    static std::optional<QString> titleOf(const std::optional<Route> &route)
    {
        return route ? std::optional<QString>(route->historyTitle()) : std::nullopt;
    }

    std::optional<Route> target(Direction direction) const
    {
        return direction == Direction::back ? m_history.previous() : m_history.next();
    }

    void step(Direction direction)
    {
        const std::optional<Route> to = target(direction);
        if (!to)
            return;
        const Route from = current();
        ask(from, *to, [this, from, to = *to, direction] {
            if (!(current() == from) || !(target(direction) == std::optional<Route>(to)))
                return;
            change([&](NavigationHistory<Route> &h) { direction == Direction::back ? h.back() : h.forward(); });
            applyRoute(to);
        });
    }

    /// Hands the screen a proceed action that runs `move` at most once, and never after
    /// the navigator is gone.
    void ask(const Route &from, const Route &to, std::function<void()> move)
    {
        const QPointer<HistoryNavigation> alive(this);
        auto used = std::make_shared<bool>(false);
        const Intercept intercept = m_intercept;
        intercept(from, to, [alive, used, move = std::move(move)] {
            if (!alive || *used)
                return;
            *used = true;
            move();
        });
    }

    void applyRoute(const Route &route)
    {
        const Apply apply = m_apply;
        apply(route);
    }

    /// One observed change: notifies once, and only when the history really changed.
    template <class Mutation>
    void change(Mutation mutate)
    {
        const NavigationHistory<Route> before = m_history;
        mutate(m_history);
        if (!(m_history == before))
            emit historyChanged();
    }

    NavigationHistory<Route> m_history;
    Intercept m_intercept = proceedAtOnce;
    Apply m_apply = [](const Route &) {};
};

} // namespace kivora
