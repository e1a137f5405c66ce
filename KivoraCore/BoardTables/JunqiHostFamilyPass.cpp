// The family pass of a child's host: its family tables played with the parents' phones
// through the family cloud, and the worker that repeats the pass while there is work.
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/Foundation/TaskFailure.h"

#include "KivoraCore/BoardTables/FamilyJunqiInput.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Training/BoardRoomStore.h"

#include <QCoroTimer>

#include <chrono>

namespace kivora {

namespace {

/// How long a publication stays current without a change.
constexpr double publicationFreshSeconds = 36.0;
constexpr std::chrono::seconds familyWorkerBeat(3);

// A publication is current while room id, version and receipt match and it is at most 36 seconds
// old. An unchanged table published 30 seconds ago is skipped; at 37 seconds it is published
// again.
bool isFamilyPublicationCurrent(const std::optional<JunqiPublication> &published, const JunqiRoom &room)
{
    return published && published->id == room.id && published->version == room.version
        && published->receipt == room.receipt
        && Date::now().secondsSinceReferenceDate() - published->date.secondsSinceReferenceDate()
        <= publicationFreshSeconds;
}

} // namespace

void JunqiHost::runFamilyPass()
{
    // The returned task is dropped on purpose: the coroutine keeps running, and the caller
    // continues at its first suspension.
    familyPass();
}

void JunqiHost::updateWorker()
{
    const bool familyRoom = std::any_of(m_tables.begin(), m_tables.end(), [](const JunqiTable *table) {
        return table->room() && table->room()->mode == JunqiMode::family;
    });
    // Clearing the number is the whole cancellation; the loop notices it at its next comparison.
    if (!familyBinding() || (!m_withdrawals && !familyRoom)) {
        m_worker = 0;
        return;
    }
    if (m_worker != 0)
        return;
    // Numbers are not reused. If worker 3 is stopped and worker 4 starts during its sleep, worker
    // 3 wakes, sees 4 and ends, so two loops do not go on side by side.
    m_worker = ++m_workersStarted;
    workerLoop(m_worker);
}

QCoro::Task<> JunqiHost::workerLoop(quint64 worker)
{
    // The host can be deleted during any co_await, so `self` is tested before a member is read
    // again.
    const QPointer<JunqiHost> self(this);
    while (self && m_worker == worker) {
        co_await familyPass();
        if (!self || m_worker != worker)
            co_return;
        // The pause begins when the pass has ended, so a slow pass stretches the interval instead
        // of overlapping the next one.
        co_await QCoro::sleepFor(familyWorkerBeat);
    }
}

QCoro::Task<> JunqiHost::familyPass()
{
    if (m_busy || m_retry.isWaiting() || !m_assignment)
        co_return;
    const std::optional<JunqiBinding> binding = familyBinding();
    FamilyPairing *cloud = binding && m_familyCloud ? m_familyCloud() : nullptr;
    if (!cloud)
        co_return;
    // Copied because the member can be replaced or reset while the pass is suspended.
    const MacAssignment assignment = *m_assignment;
    const QPointer<JunqiHost> self(this);
    // Set before the first co_await, so a call arriving during a suspension returns at once.
    // endFamilyPass() clears it.
    m_busy = true;
    bool going = true;
    if (m_withdrawals)
        going = co_await withdrawClosedTables(*cloud, assignment, *binding);
    for (const BoardGameKind kind : BoardGameKind::allCases()) {
        if (!self)
            co_return;
        // A failed withdrawal or a changed binding ends the round, but still goes through
        // endFamilyPass(), so that the busy flag is released.
        if (!going || !stillBound(binding))
            break;
        going = co_await playFamilyTable(*cloud, kind, assignment, *binding);
    }
    if (self)
        endFamilyPass();
}

void JunqiHost::endFamilyPass()
{
    m_busy = false;
    // The pass may have withdrawn the last closed table; then no work is left and the worker stops
    // here.
    updateWorker();
}

QCoro::Task<bool> JunqiHost::withdrawClosedTables(FamilyPairing &cloud, MacAssignment assignment, JunqiBinding binding)
{
    const QPointer<JunqiHost> self(this);
    std::exception_ptr failure;
    try {
        for (const JunqiRoom &room : BoardRoomStore::boardWithdrawals(*m_store)) {
            if (!stillBound(binding))
                co_return false;
            // A table of an earlier binding is dropped unpublished: its phone no longer reads it.
            if (room.binding == binding) {
                co_await cloud.publishJunqiState(room, assignment);
                if (!self || !stillBound(binding))
                    co_return false;
            }
            // Removed only after publishing returned: if that throws, the record stays and a later
            // pass tries again.
            BoardRoomStore::removeBoardWithdrawal(*m_store, room.id);
        }
        // Read from the store again, because another table may have been closed while this one was
        // being published.
        m_withdrawals = !BoardRoomStore::boardWithdrawals(*m_store).isEmpty();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception may come out of a co_await during which the host was deleted, so no member is
    // touched before this test.
    if (!self)
        co_return false;
    m_retry.note(failure);
    m_problem = exceptionText(failure);
    emit changed();
    co_return false;
}

QCoro::Task<bool> JunqiHost::playFamilyTable(FamilyPairing &cloud, BoardGameKind kind, MacAssignment assignment,
                                             JunqiBinding binding)
{
    const QPointer<JunqiHost> self(this);
    JunqiTable &played = table(kind);
    // Nothing to play for this kind; true lets the pass go on to the next one.
    if (!played.room() || played.room()->mode != JunqiMode::family || played.room()->binding != binding)
        co_return true;
    const JunqiRoom fetched = *played.room();
    std::exception_ptr failure;
    try {
        const std::optional<FamilyJunqiInput> input = co_await cloud.pendingJunqiInput(fetched, assignment);
        if (!self || !stillBound(binding))
            co_return false;
        // The child may have moved or closed the table while the input was on its way.
        if (!played.room() || played.room()->id != fetched.id)
            co_return true;
        // Taken afresh rather than from `fetched`, so moves made during the wait are part of the
        // room the parent's input is applied to.
        JunqiRoom current = *played.room();
        if (input) {
            current = BoardRoomStore::applyFamilyInput(*m_store, *input, current);
            played.show(current);
        }
        if (!isFamilyPublicationCurrent(played.published(), current)) {
            co_await cloud.publishJunqiState(current, assignment);
            if (!self || !stillBound(binding))
                co_return false;
            if (!played.room() || played.room()->id != current.id)
                co_return true;
            // Records what was sent, not what the table shows by now. If the room moved on during
            // publishing, its version or receipt differs and the next pass publishes again.
            played.setPublished({current.id, current.version, current.receipt, Date::now()});
        }
        played.setInviting(false);
        played.setProblem(std::nullopt);
        // Ensured once per host, after a table got through its exchange; a failure leaves the flag
        // unset, so a later pass asks again.
        if (!m_subscribed) {
            co_await cloud.ensureJunqiSubscription(false, assignment.isSharedZone());
            if (!self)
                co_return false;
            m_subscribed = true;
        }
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    m_retry.note(failure);
    played.setProblem(exceptionText(failure));
    // Unlike a failed withdrawal, a failed table does not end the pass: the remaining kinds still
    // get their turn.
    co_return true;
}

} // namespace kivora
