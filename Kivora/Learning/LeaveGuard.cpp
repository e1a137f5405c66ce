/*
 * Decides whether a request to leave runs at once, is dropped, or waits in m_pending for an
 * answer. guardLeave settles the current activity first and judges its state afterwards; confirm
 * and dismiss then end a held request. Every change of m_pending goes through setPending, which
 * keeps the dialog's bindings current.
 */
#include "Kivora/Learning/LeaveGuard.h"

#include "KivoraCore/Trainer/ReadingLibrary.h"
#include "KivoraCore/Trainer/Trainer.h"

namespace kivora {

using Page = Trainer::Page;

LeaveGuard::LeaveGuard(Trainer &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
}

void LeaveGuard::guardLeave(const AppRoute &from, Kind kind, std::function<void()> commit)
{
    if (from.value() == AppRoute::Case::typingLesson) {
        if (!bringRoundUpToDate())
            return;
        // Asked only after the pause, since pausing may finish the round and leave nothing to
        // lose.
        if (roundHasKeystrokes()) {
            setPending(PendingLeave{kind, std::move(commit)});
            return;
        }
    } else if (from.readingRoute() && from.readingRoute()->value() == ReadingRoute::Case::run) {
        ReadingLibrary &reading = m_model.reading();
        if (reading.hasCurrentSession())
            reading.closeSession();
        // Checked after closing, so a session that could not be closed properly keeps the child on
        // the page.
        if (reading.error())
            return;
    }
    commit();
}

bool LeaveGuard::bringRoundUpToDate()
{
    // On any other page no timed round is running, so an older model error does not block leaving.
    if (m_model.page() != Page::practice)
        return true;
    m_model.pauseRound();
    return !m_model.error().has_value();
}

bool LeaveGuard::roundHasKeystrokes() const
{
    return m_model.page() == Page::practice && m_model.round() && m_model.round()->attempts() > 0;
}

QString LeaveGuard::confirmText() const
{
    return m_pending ? confirmText(m_pending->kind) : QString();
}

QString LeaveGuard::confirmText(Kind kind)
{
    switch (kind) {
    case Kind::page:
        return QStringLiteral("结束本轮并离开");
    case Kind::childPicker:
        return QStringLiteral("放弃本轮并切换");
    case Kind::parentCenter:
        return QStringLiteral("结束本轮，进入家长管理");
    }
    return {};
}

void LeaveGuard::confirm()
{
    if (!m_pending)
        return;
    // Copied out because clearing the pending request destroys the stored function.
    const std::function<void()> commit = m_pending->commit;
    setPending(std::nullopt);
    // As the dialog says, the round is not recorded, whatever the request leads to next.
    m_model.abandonRound();
    commit();
}

void LeaveGuard::dismiss()
{
    setPending(std::nullopt);
}

void LeaveGuard::setPending(std::optional<PendingLeave> pending)
{
    // Replacing one held request by another also signals, as confirmText may differ; clearing when
    // nothing is held stays silent.
    const bool changed = pending.has_value() || m_pending.has_value();
    m_pending = std::move(pending);
    if (changed)
        emit pendingChanged();
}

} // namespace kivora
