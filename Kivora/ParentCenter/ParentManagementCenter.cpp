/*
 * Derives the parent centre's child list, chosen child and page key from the session's profiles.
 * followProfiles drives this at construction and on each profilesChanged, and its steps depend on
 * their order. The setters return early on an equal value, so their signals mean a real change.
 * Section moves go through the navigator, whose historyChanged is passed on as
 * currentSectionChanged. Entry runs as a coroutine that asks the admin and stores the answer only
 * if the centre still exists.
 */
#include "Kivora/ParentCenter/ParentManagementCenter.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Session/ChildSession.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <iterator>

namespace kivora {

namespace {

/// History entries kept on each side.
constexpr int sectionHistoryLimit = 50;

QList<ChildProfile> availableProfilesOf(const QList<ChildProfile> &profiles)
{
    QList<ChildProfile> available;
    std::copy_if(profiles.begin(), profiles.end(), std::back_inserter(available),
                 [](const ChildProfile &profile) { return profile.available; });
    return available;
}

// Keeps the list's order, so followProfiles sees a mere reordering as a change too.
QList<QUuid> idsOf(const QList<ChildProfile> &profiles)
{
    QList<QUuid> ids;
    for (const ChildProfile &profile : profiles)
        ids.append(profile.id);
    return ids;
}

} // namespace

// The constructor starts the history on the first entry through constFirst(), so this list must
// not be empty. It is built once, on the first call, and shared by all centres.
const QList<ParentManagementSection> &ParentManagementCenter::shownSections()
{
    static const QList<ParentManagementSection> sections{ParentManagementSection::Profiles,
                                                         ParentManagementSection::Brief,
                                                         ParentManagementSection::Files,
                                                         ParentManagementSection::Pairing,
                                                         ParentManagementSection::Rewards,
                                                         ParentManagementSection::Ledger,
                                                         ParentManagementSection::Emergency,
                                                         ParentManagementSection::Assistant,
                                                         ParentManagementSection::Videos,
                                                         ParentManagementSection::Activity,
                                                         ParentManagementSection::Security,
                                                         ParentManagementSection::Migration,
                                                         ParentManagementSection::About};
    return sections;
}

ParentManagementCenter::ParentManagementCenter(QObject *parent)
    : ParentManagementCenter(ChildSession::shared(), parent)
{
}

ParentManagementCenter::ParentManagementCenter(ChildSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_navigator(shownSections().constFirst(), sectionHistoryLimit)
{
    connect(&m_navigator, &HistoryNavigation::historyChanged, this, &ParentManagementCenter::currentSectionChanged);
    connect(&m_session, &ChildSession::profilesChanged, this, &ParentManagementCenter::followProfiles);
    // The first run finds no ids and no choice, so it also picks the initial child.
    followProfiles();
}

QVariantList ParentManagementCenter::sections() const
{
    QVariantList rows;
    for (const ParentManagementSection &section : shownSections()) {
        // The section number is the case value that requestSection() takes back.
        rows.append(QVariantMap{{QStringLiteral("section"), int(section.value())},
                                {QStringLiteral("title"), section.title()},
                                {QStringLiteral("symbol"), section.symbol()},
                                {QStringLiteral("medallion"), section.medallionColor()}});
    }
    return rows;
}

QStringList ParentManagementCenter::availableChildNames() const
{
    QStringList names;
    // Applies the same filter in the same order as followProfiles, so names and ids match by index
    // once the current list has been followed.
    for (const ChildProfile &profile : m_session.profiles()) {
        if (profile.available)
            names.append(profile.name);
    }
    return names;
}

QStringList ParentManagementCenter::availableChildIDs() const
{
    QStringList ids;
    for (const QUuid &id : m_availableIDs)
        ids.append(uuidText(id));
    return ids;
}

void ParentManagementCenter::setSelectedChild(const std::optional<QUuid> &child)
{
    if (child == m_selectedChild)
        return;
    // The id is not checked against m_availableIDs. One that is not listed stays chosen, with an
    // empty page key, until reconcileSelection next runs.
    m_selectedChild = child;
    emit selectedChildChanged();
    updateSelectedChildPage();
}

void ParentManagementCenter::updateSelectedChildPage()
{
    // The generation is part of the key so that the same child can ask for a new page: going from
    // generation 3 to 4 turns "3/" plus the id into "4/" plus the id, and the signal goes out
    // although the selection is unchanged. No match leaves the key empty.
    QString page;
    for (const ChildProfile &profile : m_availableChildren.profiles()) {
        if (m_selectedChild && profile.id == *m_selectedChild)
            page = QString::number(profile.generation) + QLatin1Char('/') + selectedChildText();
    }
    if (page == m_selectedChildPage)
        return;
    m_selectedChildPage = page;
    emit selectedChildPageChanged();
}

QString ParentManagementCenter::selectedChildText() const
{
    return m_selectedChild ? uuidText(*m_selectedChild) : QString();
}

void ParentManagementCenter::setSelectedChildText(const QString &child)
{
    // QUuid turns malformed text into a null id, so bad text clears the choice just as empty text
    // does.
    const QUuid id(child);
    setSelectedChild(id.isNull() ? std::nullopt : std::optional<QUuid>(id));
}

void ParentManagementCenter::setAllLedgerDates(bool all)
{
    if (all == m_allLedgerDates)
        return;
    m_allLedgerDates = all;
    emit allLedgerDatesChanged();
}

void ParentManagementCenter::setLedgerDate(const QDateTime &date)
{
    if (date == m_ledgerDate)
        return;
    m_ledgerDate = date;
    emit ledgerDateChanged();
}

void ParentManagementCenter::requestSection(int section)
{
    // Valid cases run from 0 to count - 1, and the check must precede the cast. It tests against
    // all cases rather than shownSections(), so a case absent from the sidebar would pass.
    if (section < 0 || section >= ParentManagementSection::count)
        return;
    m_navigator.request(ParentManagementSection(ParentManagementSection::Case(section)));
}

void ParentManagementCenter::openDamagedLedger()
{
    // Does nothing unless a child is signed in and that child's own wallet is among the damaged
    // ones; damage to another child's wallet does not move the page.
    const std::optional<QUuid> &signedIn = m_session.selected();
    if (!signedIn || !m_session.damagedWallets().contains(*signedIn))
        return;
    // The child is chosen before the section changes, so the ledger opens on the right one.
    setSelectedChild(signedIn);
    m_navigator.replaceCurrent(ParentManagementSection::Ledger);
}

void ParentManagementCenter::reconcileSelection()
{
    if (m_selectedChild && m_availableIDs.contains(*m_selectedChild))
        return;
    const std::optional<QUuid> &signedIn = m_session.selected();
    // If children 1, 2 and 3 were listed and the chosen 2 leaves, a signed-in 3 is taken; with
    // nobody signed in, the choice falls to 1.
    if (signedIn && m_availableIDs.contains(*signedIn))
        setSelectedChild(signedIn);
    else if (!m_availableIDs.isEmpty())
        setSelectedChild(m_availableIDs.constFirst());
    else
        setSelectedChild(std::nullopt);
}

void ParentManagementCenter::setInitializedHere(bool initialized)
{
    if (initialized == m_initializedHere)
        return;
    m_initializedHere = initialized;
    emit initializedHereChanged();
}

void ParentManagementCenter::followSetupPage(MacGeneralState *page)
{
    // Passing `this` as context drops the connection when the centre is destroyed. Following the
    // same page twice does no harm, as setting the flag again changes nothing.
    if (page)
        connect(page, &MacGeneralState::didInitialize, this, [this] { setInitializedHere(true); });
}

void ParentManagementCenter::verifyAndEnter()
{
    // Runs on by itself while the parent answers the verification.
    QCoro::Task<> entering = verifyAndEnterTask();
    Q_UNUSED(entering)
}

void ParentManagementCenter::setAdmin(MacAdmin *admin)
{
    if (admin == m_admin)
        return;
    // Held through a QPointer, so an admin destroyed elsewhere reads as null and entry then stops
    // at once.
    m_admin = admin;
    emit adminChanged();
}

QCoro::Task<> ParentManagementCenter::verifyAndEnterTask()
{
    // Without an admin the flag keeps its present value rather than being reset.
    if (!m_admin)
        co_return;
    // The centre may be destroyed while the parent is answering. After the wait, members may be
    // touched only once this pointer has been found non-null.
    QPointer<ParentManagementCenter> self(this);
    QCoro::Task<std::optional<ParentCenterAccess>> unlocking = m_admin->unlockParentCenter();
    const std::optional<ParentCenterAccess> access = co_await unlocking;
    // An empty answer does not equal Authorized, so it sets the flag to false, even if it was true
    // before.
    if (self)
        setInitializedHere(access == ParentCenterAccess::Authorized);
}

void ParentManagementCenter::followProfiles()
{
    const QList<ChildProfile> available = availableProfilesOf(m_session.profiles());
    // Has to come before updateSelectedChildPage, which looks up the generation in this list.
    m_availableChildren.setProfiles(available);
    const QList<QUuid> ids = idsOf(available);
    // Both flags compare with the previous ids, so they must be worked out before m_availableIDs
    // is overwritten.
    const bool first = m_availableIDs.isEmpty() && !m_selectedChild;
    const bool changed = ids != m_availableIDs;
    // The ids are in place before anyone hears of the change: the child pickers look the
    // selection up in them.
    m_availableIDs = ids;
    emit availableChildrenChanged();
    // With the same ids in the same order the choice is left alone, so a rename or a new
    // generation does not move the parent to another child.
    if (changed || first)
        reconcileSelection();
    // A new generation of the chosen child also asks for a fresh page.
    updateSelectedChildPage();
}

} // namespace kivora
