#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace kivora {

/// A route a NavigationHistory can hold: compared by value, and able to say whether it must
/// never be remembered on a back or forward stack (a running lesson, say).
template <class R>
concept HistoryRoute = std::copyable<R> && std::equality_comparable<R> && requires(const R &route) {
    { route.isTransient() } -> std::convertible_to<bool>;
};

/// The back/forward history of one screen: the route shown now and the routes one can go
/// back and forward to. A plain value; its owner keeps it on the main thread.
///
/// Unlike two plain stacks it never stores transient routes, never pushes a route equal to
/// a stack's top, trims the back stack to `limit` (oldest first) on every visit, and tidies
/// both stacks when the current route is replaced or routes are removed, so that they hold
/// no equal neighbours and do not end in the current route. Together the stacks never hold
/// more than `limit` entries.
template <HistoryRoute Route>
class NavigationHistory {
public:
    /// `limit` below 1 counts as 1.
    NavigationHistory(Route first, int limit)
        : m_current(std::move(first)), m_limit(std::max(limit, 1))
    {
    }

    const Route &current() const { return m_current; }
    /// Oldest first; the last element is the next back target.
    const std::vector<Route> &backStack() const { return m_backStack; }
    /// The last element is the next forward target, the first the farthest one.
    const std::vector<Route> &forwardStack() const { return m_forwardStack; }
    int limit() const { return m_limit; }

    bool canGoBack() const { return !m_backStack.empty(); }
    bool canGoForward() const { return !m_forwardStack.empty(); }
    std::optional<Route> previous() const { return lastOf(m_backStack); }
    std::optional<Route> next() const { return lastOf(m_forwardStack); }

    /// Moves to `route`, forgetting the forward stack. Visiting the current route changes
    /// nothing, not even the forward stack.
    void visit(const Route &route)
    {
        if (route == m_current)
            return;
        push(m_current, m_backStack);
        m_current = route;
        m_forwardStack.clear();
        const auto excess = std::ptrdiff_t(m_backStack.size()) - m_limit;
        if (excess > 0)
            m_backStack.erase(m_backStack.begin(), m_backStack.begin() + excess);
    }

    /// Steps back; the route left is remembered for forward unless it is transient.
    std::optional<Route> back() { return step(m_backStack, m_forwardStack); }

    /// Steps forward; the route left is remembered for back unless it is transient.
    std::optional<Route> forward() { return step(m_forwardStack, m_backStack); }

    /// Shows `route` in place of the current one without recording a move. The route is
    /// taken as it is, transient or not; the stacks lose only their equal neighbours and
    /// trailing entries equal to it.
    void replace(const Route &route)
    {
        m_current = route;
        collapseStacks();
    }

    /// Removes every stored route matching `matches`. When the current route matches too it
    /// is replaced by the nearest surviving back entry, else by the next surviving forward
    /// entry; with none left it stays. Returns whether the current route was replaced.
    template <std::predicate<const Route &> Predicate>
    bool removeAll(Predicate matches)
    {
        std::erase_if(m_backStack, matches);
        std::erase_if(m_forwardStack, matches);
        bool replaced = false;
        if (matches(std::as_const(m_current))) {
            std::optional<Route> replacement = popLast(m_backStack);
            if (!replacement)
                replacement = popLast(m_forwardStack);
            if (replacement) {
                m_current = std::move(*replacement);
                replaced = true;
            }
        }
        collapseStacks();
        return replaced;
    }

    /// Same current route, same stacks, same limit.
    bool operator==(const NavigationHistory &) const = default;

private:
    static std::optional<Route> lastOf(const std::vector<Route> &stack)
    {
        return stack.empty() ? std::nullopt : std::optional<Route>(stack.back());
    }

    static std::optional<Route> popLast(std::vector<Route> &stack)
    {
        if (stack.empty())
            return std::nullopt;
        Route last = std::move(stack.back());
        stack.pop_back();
        return last;
    }

    static void push(const Route &route, std::vector<Route> &stack)
    {
        if (route.isTransient() || (!stack.empty() && stack.back() == route))
            return;
        stack.push_back(route);
    }

    std::optional<Route> step(std::vector<Route> &from, std::vector<Route> &to)
    {
        std::optional<Route> target = popLast(from);
        if (!target)
            return std::nullopt;
        push(m_current, to);
        m_current = *target;
        return target;
    }

    std::vector<Route> collapsed(const std::vector<Route> &stack) const
    {
        std::vector<Route> copy;
        for (const Route &route : stack) {
            if (copy.empty() || !(copy.back() == route))
                copy.push_back(route);
        }
        while (!copy.empty() && copy.back() == m_current)
            copy.pop_back();
        return copy;
    }

    void collapseStacks()
    {
        m_backStack = collapsed(m_backStack);
        m_forwardStack = collapsed(m_forwardStack);
    }

    Route m_current;
    std::vector<Route> m_backStack;
    std::vector<Route> m_forwardStack;
    int m_limit;
};

} // namespace kivora
