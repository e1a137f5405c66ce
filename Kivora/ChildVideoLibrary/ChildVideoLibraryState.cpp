/*
 * Derives what a child's video page shows from the open library, the tag filters and the trainer's
 * rules and wallet. Signals from these sources and changes of filter lead to refresh(), which
 * computes a fresh Values snapshot, refills both card grids and emits changed() only when the
 * snapshot differs. The steps inside refresh() depend on their order: the library is adopted
 * first, the own videos are known before reward time is judged, and the free filter is corrected
 * before the grids use it.
 */
#include "Kivora/ChildVideoLibrary/ChildVideoLibraryState.h"

#include "Kivora/ChildVideoLibrary/FilteredVideos.h"
#include "Kivora/ChildVideoLibrary/RewardSelectionValue.h"
#include "Kivora/ChildVideoLibrary/VideoTagFilterKind.h"
#include "KivoraCore/Video/VideoPlayability.h"

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"
#include "KivoraCore/Wallet/WalletTotals.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kivora {

namespace {

const QString pausedText = QStringLiteral("家长暂停了观看");
const QString restTimeText = QStringLiteral("现在是休息时间");
const QString freeTimeUsedText = QStringLiteral("今天的免费视频时间已用完");

// The page's own id text for tags and videos (QML compares them with each other only).
QString libraryPageIdText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

/// The filter a QML map names; `all` for anything it cannot read.
template <class Id>
VideoTagFilter<Id> filterOfMap(const QVariantMap &map, const std::optional<Id> &tag)
{
    // A map that says "tag" but brings no usable tag leaves the switch and ends as `all`, like an
    // unknown kind.
    switch (VideoTagFilterKind::of(map)) {
    case VideoTagFilterKind::Untagged:
        return VideoTagFilter<Id>::untagged();
    case VideoTagFilterKind::Tag:
        if (tag)
            return VideoTagFilter<Id>::tag(*tag);
        break;
    case VideoTagFilterKind::All:
        break;
    }
    return VideoTagFilter<Id>::all();
}

QString withoutLeadingZeros(const QString &digits)
{
    qsizetype zeros = 0;
    // Stops before the last digit so that a zero keeps one: "007" becomes "7" and "000" becomes
    // "0".
    while (zeros + 1 < digits.size() && digits.at(zeros) == u'0')
        ++zeros;
    return digits.sliced(zeros);
}

/// Whether tag name `a` sorts before `b` as people sort names: letters without regard to
/// case, and runs of digits by their value, so "第2集" comes before "第10集".
bool tagNameComesFirst(const QString &a, const QString &b)
{
    // Cuts a name into alternating runs, so "第10集" is compared as "第", "10", "集".
    static const QRegularExpression chunks(QStringLiteral("\\d+|\\D+"));
    QRegularExpressionMatchIterator left = chunks.globalMatch(a);
    QRegularExpressionMatchIterator right = chunks.globalMatch(b);
    while (left.hasNext() && right.hasNext()) {
        const QString x = left.next().captured();
        const QString y = right.next().captured();
        if (x.at(0).isDigit() && y.at(0).isDigit()) {
            const QString xValue = withoutLeadingZeros(x);
            const QString yValue = withoutLeadingZeros(y);
            // Without leading zeros the longer run is the larger number: "2" has one digit and
            // "10" two, so 2 comes first. No conversion to an integer takes place, so long runs
            // cannot overflow.
            if (xValue.size() != yValue.size())
                return xValue.size() < yValue.size();
            if (xValue != yValue)
                return xValue < yValue;
            // Equal values such as "02" and "2" decide nothing yet; the following runs do.
            continue;
        }
        if (const int order = QString::localeAwareCompare(x.toCaseFolded(), y.toCaseFolded()); order != 0)
            return order < 0;
    }
    // One name ran out while all its runs matched, so the shorter one comes first.
    if (left.hasNext() != right.hasNext())
        return right.hasNext();
    // Names equal up to case or leading zeros still need a fixed order, so the raw text decides:
    // "02" comes before "2".
    return a < b;
}

// The day includes its start and excludes its end, so an instant at midnight between two days
// belongs to one of them only.
bool todayWithin(const FreeVideoUsage &usage, Date now)
{
    const double at = now.secondsSinceReferenceDate();
    return at >= usage.familyDay.start.secondsSinceReferenceDate() && at < usage.familyDay.end().secondsSinceReferenceDate();
}

} // namespace

ChildVideoLibraryState::ChildVideoLibraryState(QObject *parent)
    : ChildVideoLibraryState(MacVideoLibrary::shared(), parent)
{
}

ChildVideoLibraryState::ChildVideoLibraryState(MacVideoLibrary &owner, QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    , m_followed(*this, [this] { refresh(); })
    , m_freeGrid(new LibraryVideoGridModel(this))
    , m_rewardGrid(new LibraryVideoGridModel(this))
{
    // Only an owner of this type announces that its library changed; with another, a replaced
    // library is noticed at the next refresh().
    if (auto *libraryOwner = dynamic_cast<VideoLibraryOwner *>(&owner))
        connect(libraryOwner, &VideoLibraryOwner::stateChanged, this, &ChildVideoLibraryState::followLibrary);
    followLibrary();
}

ChildVideoLibraryState::~ChildVideoLibraryState() = default;

void ChildVideoLibraryState::setViewState(TrainingViewState *state)
{
    if (state == m_viewState)
        return;
    // Drops every connection from the old view state, so a late signal from it cannot refresh this
    // page.
    if (m_viewState)
        disconnect(m_viewState.data(), nullptr, this, nullptr);
    m_viewState = state;
    // A new child comes with a new model.
    if (m_viewState) {
        // The models are followed again before refreshing, so later signals come from the new
        // child's trainer.
        connect(m_viewState.data(), &TrainingViewState::profileChanged, this, [this] {
            followModels();
            refresh();
        });
    }
    followModels();
    emit viewStateChanged();
    refresh();
}

void ChildVideoLibraryState::followModels()
{
    // Connections are dropped through their stored handles because the previous trainer can no
    // longer be reached through the view state. Without this, each change of profile would add
    // another set and refresh() would run several times per signal.
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    if (!m_viewState)
        return;
    auto follow = [this](auto *sender, auto signal) {
        m_modelConnections.append(connect(sender, signal, this, &ChildVideoLibraryState::refresh));
    };
    follow(m_viewState.data(), &TrainingViewState::profileDetailsChanged);
    // A view state may have no trainer yet; then only the profile's details are followed.
    if (Trainer *trainer = m_viewState->model()) {
        for (auto signal : {&Trainer::rulesChanged, &Trainer::walletViewChanged, &Trainer::totalsChanged,
                            &Trainer::freeVideoUsageChanged, &Trainer::overviewErrorChanged, &Trainer::storeChanged})
            follow(trainer, signal);
    }
}

void ChildVideoLibraryState::followLibrary()
{
    adoptLibrary();
    refresh();
}

void ChildVideoLibraryState::adoptLibrary()
{
    // Adopting comes before reading the pointer, so m_library is the library now being followed.
    m_followed.adopt(m_owner);
    m_library = m_followed.library();
}

QList<LibraryVideo> ChildVideoLibraryState::freeVideos() const
{
    const std::optional<ChildProfile> profile = m_viewState ? m_viewState->profile() : std::nullopt;
    if (!m_library)
        return {};
    const VideoCache *cache = m_owner.cache();
    QList<LibraryVideo> free = m_library->visibleVideos(profile ? profile->family : std::nullopt);
    // Videos that cannot be played are left out here, so the free grid, the tag names and the
    // history ids all start from the same list.
    free.removeIf([cache](const LibraryVideo &video) { return !isPlayableVideo(video, cache); });
    return free;
}

// Reads m_library without a check, so it may be called only while a library is open. The set drops
// repeated names, as several videos can share a tag.
QStringList ChildVideoLibraryState::sortedFreeTagNames(const QList<LibraryVideo> &free) const
{
    QStringList names;
    QSet<QString> seen;
    for (const LibraryVideo &video : free) {
        for (const QString &name : m_library->tagNames(video)) {
            if (!seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        }
    }
    std::sort(names.begin(), names.end(), tagNameComesFirst);
    return names;
}

void ChildVideoLibraryState::deriveFreeTime(Values &values) const
{
    const Trainer *trainer = m_viewState ? m_viewState->model() : nullptr;
    if (!trainer)
        return;
    const Date now = Date::now();
    const RewardRules &rules = trainer->rules();
    const std::optional<FreeVideoUsage> &usage = trainer->freeVideoUsage();
    // A usage report from another family day does not count for today, and the time left then
    // stays 0.
    const bool today = usage && todayWithin(*usage, now);
    values.freeUsageKnown = today;
    qint64 leftMilliseconds = 0;
    if (today) {
        // The limit is in minutes. With 30 minutes allowed and 1,750,500 ms watched, 1,800,000 -
        // 1,750,500 leaves 49,500 ms; watching beyond the limit gives 0, not a negative value.
        leftMilliseconds = std::max<qint64>(0, rules.freeVideoLimit() * 60000 - usage->watchedMilliseconds);
        values.freeWatchedSeconds = usage->watchedMilliseconds / 1000;
    }
    // Rounded up, so 49,500 ms show as 50 s and a last millisecond as 1 s; 0 appears only when
    // nothing is left. The watched time above is rounded down.
    values.freeRemainingSeconds = (leftMilliseconds + 999) / 1000;
    if (const std::optional<WalletView> &view = trainer->walletView()) {
        // The first reason that applies is shown: a pause outranks rest time, which outranks
        // used-up time. Without a wallet view no message is set.
        if (rules.paused || WalletEvent::localPauseActive(view->dayEvents, rules, now))
            values.freeStatusMessage = pausedText;
        else if (!rules.isViewingTime(now))
            values.freeStatusMessage = restTimeText;
        else if (leftMilliseconds == 0)
            values.freeStatusMessage = freeTimeUsedText;
    }
    // The wallet view is tested again because a missing one leaves the message empty, which alone
    // would look like permission.
    values.canWatchFree = !trainer->overviewError() && trainer->walletView() && leftMilliseconds > 0
        && values.freeStatusMessage.isEmpty();
}

void ChildVideoLibraryState::deriveRewardTime(Values &values) const
{
    const Trainer *trainer = m_viewState ? m_viewState->model() : nullptr;
    // With an error or no report the reward fields keep their defaults instead of showing figures
    // from incomplete data.
    if (!trainer || trainer->overviewError() || !trainer->walletView())
        return;
    const Date now = Date::now();
    const RewardRules &rules = trainer->rules();
    const WalletView &view = *trainer->walletView();
    // Needs values.hasOwnVideos, so refresh() has to fill that in before calling this method.
    const std::optional<QString> reason = WalletEvent::viewingBlockReason(view.dayEvents, rules, values.hasOwnVideos, now);
    values.blockingReason = reason.value_or(QString());
    values.watchableSeconds = trainer->totals().watchableSeconds(rules, now);
    // Time alone is not enough: a blocking reason forbids watching even with a positive balance.
    values.canWatchRewards = values.watchableSeconds > 0 && !reason;
    // The history counts today's figures of the report itself.
    const qint64 historySeconds =
        WalletTotals(view.ledger, view.dayEvents, rules.familyDay(now)).watchableSeconds(rules, now);
    // The same blocking reason applies, but the time is recomputed from the report's ledger and
    // events, so the two permissions can differ.
    values.historyCanWatchRewards = historySeconds > 0 && !reason;
}

void ChildVideoLibraryState::keepFreeFilterValid(const QStringList &names)
{
    // A chosen tag can vanish when its last free video goes; keeping it would leave the grid empty
    // under a filter the page no longer lists. This runs inside refresh() before the grids are
    // filled, so it must not call refresh() itself.
    if (m_freeFilter.kind == VideoTagFilter<QString>::Kind::tag && !names.contains(*m_freeFilter.id)) {
        m_freeFilter = VideoTagFilter<QString>::all();
        emit freeFilterChanged();
    }
}

void ChildVideoLibraryState::fillGrids(const QList<LibraryVideo> &free)
{
    const QUuid profile = m_viewState ? QUuid::fromString(m_viewState->profileIDText()) : QUuid();
    const VideoCache *cache = m_owner.cache();
    QList<LibraryVideoCard> freeCards;
    QList<LibraryVideoCard> rewardCards;
    // Without a library both lists stay empty, and setting them below clears cards left from the
    // previous one.
    if (m_library) {
        for (const LibraryVideo &video : free) {
            if (m_freeFilter.matches(m_library->tagNames(video)))
                freeCards.append(LibraryVideoCard::of(*m_library, video, profile, cache));
        }
        // Free videos are matched by tag name, reward videos by tag id. The free list was already
        // checked for playability; this one is checked here.
        for (const LibraryVideo &video : filteredVideos(*m_library, m_rewardFilter)) {
            if (isPlayableVideo(video, cache))
                rewardCards.append(LibraryVideoCard::of(*m_library, video, profile, cache));
        }
    }
    m_freeGrid->setCards(freeCards);
    m_rewardGrid->setCards(rewardCards);
}

void ChildVideoLibraryState::refresh()
{
    adoptLibrary();
    // Starts from defaults, so whatever cannot be derived this time does not keep its earlier
    // value.
    Values values;
    values.libraryOpen = m_library != nullptr;
    values.profileID = m_viewState ? m_viewState->profileIDText() : QString();
    const Trainer *trainer = m_viewState ? m_viewState->model() : nullptr;
    if (trainer) {
        values.overviewError = trainer->overviewError().value_or(QString());
        values.reportLoaded = trainer->walletView().has_value();
    }
    const QList<LibraryVideo> free = freeVideos();
    values.hasFreeVideos = !free.isEmpty();
    if (m_library) {
        const QList<LibraryVideo> own = m_library->uncachedVideos();
        // Set before the playability test below, so it tells whether own videos exist, not whether
        // one can play now.
        values.hasOwnVideos = !own.isEmpty();
        values.freeTagNames = sortedFreeTagNames(free);
        for (const LibraryTag &tag : m_library->tags())
            values.rewardTags.append(QVariantMap{{QStringLiteral("id"), libraryPageIdText(tag.id)}, {QStringLiteral("name"), tag.name}});
        const VideoCache *cache = m_owner.cache();
        // The history may open own videos as well as free ones; the own ones come first in the
        // list.
        for (const LibraryVideo &video : own) {
            if (isPlayableVideo(video, cache))
                values.historyVideoIDs.append(libraryPageIdText(video.id));
        }
        for (const LibraryVideo &video : free)
            values.historyVideoIDs.append(libraryPageIdText(video.id));
    }
    deriveFreeTime(values);
    deriveRewardTime(values);
    keepFreeFilterValid(values.freeTagNames);
    fillGrids(free);
    // The grids and the free filter were updated above and do not depend on this comparison; it
    // only spares the page a signal when the other values are unchanged.
    if (values == m_values)
        return;
    m_values = values;
    emit changed();
}

QVariantMap ChildVideoLibraryState::freeFilter() const
{
    QVariantMap map = VideoTagFilterKind::mapOf(VideoTagFilterKind::kindOf(m_freeFilter));
    // The "name" entry is present only when a tag is chosen, and setFreeFilter() reads the same
    // key back.
    if (m_freeFilter.id)
        map.insert(QStringLiteral("name"), *m_freeFilter.id);
    return map;
}

void ChildVideoLibraryState::setFreeFilter(const QVariantMap &map)
{
    const QVariant name = map.value(QStringLiteral("name"));
    // An absent name is passed as none rather than as an empty tag name, so the filter becomes
    // `all`.
    const VideoTagFilter<QString> filter =
        filterOfMap<QString>(map, name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt);
    if (filter == m_freeFilter)
        return;
    m_freeFilter = filter;
    emit freeFilterChanged();
    // A tag name that no free video carries is accepted above, then reset to `all` by this
    // refresh, which emits freeFilterChanged() a second time.
    refresh();
}

QVariantMap ChildVideoLibraryState::rewardFilter() const
{
    QVariantMap map = VideoTagFilterKind::mapOf(VideoTagFilterKind::kindOf(m_rewardFilter));
    if (m_rewardFilter.id)
        map.insert(QStringLiteral("id"), libraryPageIdText(*m_rewardFilter.id));
    return map;
}

void ChildVideoLibraryState::setRewardFilter(const QVariantMap &map)
{
    // Missing or unreadable text parses to a null id, which is passed on as no tag and so selects
    // `all`.
    const QUuid id = QUuid::fromString(map.value(QStringLiteral("id")).toString());
    const VideoTagFilter<QUuid> filter = filterOfMap<QUuid>(map, id.isNull() ? std::nullopt : std::optional<QUuid>(id));
    if (filter == m_rewardFilter)
        return;
    m_rewardFilter = filter;
    emit rewardFilterChanged();
    refresh();
}

QVariant ChildVideoLibraryState::librarySelection(const QString &videoID) const
{
    const QUuid id = QUuid::fromString(videoID);
    if (m_library) {
        // Stops at the first video with this id; an unknown id, or no open library, yields an
        // invalid value that QML sees as undefined.
        for (const LibraryVideo &video : m_library->videos()) {
            if (video.id == id)
                return selectionValue(RewardSelection::library(video));
        }
    }
    return {};
}

void ChildVideoLibraryState::refreshRewards()
{
    // Only asks the trainer; new figures reach the page through the trainer signals connected in
    // followModels().
    if (m_viewState && m_viewState->model())
        m_viewState->model()->refreshRewards();
}

} // namespace kivora
