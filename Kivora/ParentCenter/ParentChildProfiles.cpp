/*
 * Backs the parent's page of child profiles by turning the child session's profiles, waiting
 * assignments and error text into strings and row maps for QML. The getters read the session again
 * on each call, and followProfiles re-emits the page's signals whenever the session's list
 * changes. The choice lives in the centre while one is set and in m_selection otherwise; a change
 * on either route reaches selectionMoved, which closes the PIN editor. Creating a profile runs
 * straight through the catalog, while settling a household child is a coroutine that holds the
 * session and household but not the page.
 */
#include "Kivora/ParentCenter/ParentChildProfiles.h"

#include "Kivora/ParentCenter/HouseholdAssignments.h"
#include "Kivora/ParentCenter/ParentManagementCenter.h"
#include "Kivora/ParentCenter/ProfileIDText.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"

#include <QVariantMap>

#include <exception>

namespace kivora {

namespace {

/// Settles one waiting household child and, once it is settled, syncs with the household.
/// Works on the session and the household alone, so it finishes and reports its failure
/// even when the page that started it has gone.
QCoro::Task<> settleHouseholdChild(ChildSession &session, std::shared_ptr<HouseholdAssignments> household,
                                   MacAssignment assignment, std::optional<QUuid> localProfile)
{
    // The household pointer, assignment and profile id are parameters by value, so the coroutine
    // frame keeps its own copies across each suspension. The session is only a reference and must
    // outlive the run.
    try {
        co_await household->acceptAssignment(assignment, localProfile);
    } catch (const std::exception &failure) {
        session.setError(QString::fromUtf8(failure.what()));
        // Leaves before the refresh, so the household is read again only after an assignment that
        // went through.
        co_return;
    }
    co_await household->refresh();
}

/// A household the caller keeps alive, in the form the page holds its own.
std::shared_ptr<HouseholdAssignments> unowned(HouseholdAssignments &household)
{
    // The deleter does nothing, so dropping the last copy does not destroy the caller's object.
    // The pointer therefore gives no lifetime of its own, not even to a settling still running.
    return std::shared_ptr<HouseholdAssignments>(&household, [](HouseholdAssignments *) {});
}

} // namespace

// Passes no household, which makes the private constructor use the pairing household for both of
// its pointers.
ParentChildProfiles::ParentChildProfiles(QObject *parent)
    : ParentChildProfiles(ChildSession::shared(), MacActivityLog::shared(), nullptr,
                          std::make_shared<PairingHouseholdAssignments>(), parent)
{
}

ParentChildProfiles::ParentChildProfiles(ChildSession &session, MacActivityLog &journal,
                                         HouseholdAssignments &household, QObject *parent)
    : ParentChildProfiles(session, journal, unowned(household), nullptr, parent)
{
}

// Members initialise in their declared order: m_household copies `own` before m_ownHousehold moves
// it away. Declaring them the other way round would leave m_household null for a page that owns
// its household.
ParentChildProfiles::ParentChildProfiles(ChildSession &session, MacActivityLog &journal,
                                         std::shared_ptr<HouseholdAssignments> household,
                                         std::shared_ptr<PairingHouseholdAssignments> own, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_journal(journal)
    , m_household(household ? std::move(household) : own)
    , m_ownHousehold(std::move(own))
{
    connect(&m_session, &ChildSession::profilesChanged, this, &ParentChildProfiles::followProfiles);
    connect(&m_session, &ChildSession::pendingChanged, this, &ParentChildProfiles::pendingChanged);
    connect(&m_session, &ChildSession::errorChanged, this, &ParentChildProfiles::errorChanged);
    // Fills m_availableIDs from the list as it stands, since the connections above only report
    // later changes.
    followProfiles();
}

ParentChildProfiles::~ParentChildProfiles() = default;

MacPairing *ParentChildProfiles::pairing() const
{
    return m_ownHousehold ? m_ownHousehold->pairing() : nullptr;
}

void ParentChildProfiles::setPairing(MacPairing *pairing)
{
    if (!m_ownHousehold || pairing == m_ownHousehold->pairing())
        return;
    m_ownHousehold->setPairing(pairing);
    emit pairingChanged();
}

void ParentChildProfiles::setCentre(ParentManagementCenter *centre)
{
    if (centre == m_centre)
        return;
    // Without this, a centre that was replaced would still close the editor here whenever its own
    // selection changed.
    if (m_centre)
        disconnect(m_centre, nullptr, this, nullptr);
    m_centre = centre;
    if (m_centre)
        connect(m_centre, &ParentManagementCenter::selectedChildChanged, this, &ParentChildProfiles::selectionMoved);
    emit centreChanged();
    // A new centre changes where selection() reads from, so the choice can differ although no
    // centre signalled it. The old choice is not carried over in either direction.
    selectionMoved();
}

bool ParentChildProfiles::hasCatalog() const
{
    return m_session.catalog() != nullptr;
}

QList<ChildProfile> ParentChildProfiles::availableProfiles() const
{
    QList<ChildProfile> available;
    for (const ChildProfile &profile : m_session.profiles()) {
        if (profile.available)
            available.append(profile);
    }
    return available;
}

// Walks the same filtered list as profileIDs, so an index names the same profile in both.
QStringList ParentChildProfiles::profileNames() const
{
    QStringList names;
    for (const ChildProfile &profile : availableProfiles())
        names.append(profile.name);
    return names;
}

QStringList ParentChildProfiles::profileIDs() const
{
    QStringList ids;
    for (const ChildProfile &profile : availableProfiles())
        ids.append(ProfileIDText::of(profile.id));
    return ids;
}

std::optional<QUuid> ParentChildProfiles::selection() const
{
    // m_selection is left alone while a centre is set and counts again once the centre is cleared
    // or destroyed, as the QPointer then reads null.
    return m_centre ? m_centre->selectedChild() : m_selection;
}

void ParentChildProfiles::setSelection(const std::optional<QUuid> &selection)
{
    if (m_centre) {
        // Nothing is emitted here: the centre's selectedChildChanged comes back through
        // selectionMoved.
        m_centre->setSelectedChild(selection);
        return;
    }
    if (selection == m_selection)
        return;
    m_selection = selection;
    selectionMoved();
}

QString ParentChildProfiles::selectionText() const
{
    return ProfileIDText::of(selection());
}

void ParentChildProfiles::setSelectionText(const QString &selection)
{
    setSelection(ProfileIDText::parse(selection));
}

// A selection may name a profile that has gone or is unavailable. The result is then empty,
// although selectionText still gives the id.
std::optional<ChildProfile> ParentChildProfiles::selectedProfile() const
{
    const std::optional<QUuid> chosen = selection();
    if (!chosen)
        return std::nullopt;
    for (const ChildProfile &profile : m_session.profiles()) {
        if (profile.available && profile.id == *chosen)
            return profile;
    }
    return std::nullopt;
}

QString ParentChildProfiles::pinState() const
{
    const std::optional<ChildProfile> profile = selectedProfile();
    // With no profile chosen the text is the same as for an unprotected one.
    return profile && profile->isProtected() ? QStringLiteral("已设置") : QStringLiteral("未设置");
}

QString ParentChildProfiles::pinButtonTitle() const
{
    const std::optional<ChildProfile> profile = selectedProfile();
    return profile && profile->isProtected() ? QStringLiteral("管理孩子 PIN") : QStringLiteral("设置孩子 PIN");
}

QString ParentChildProfiles::editingPINText() const
{
    return ProfileIDText::of(m_editingPIN);
}

bool ParentChildProfiles::editorOpen() const
{
    const std::optional<ChildProfile> profile = selectedProfile();
    // An empty m_editingPIN equals no id, so the editor counts as closed then, and also when
    // another profile is chosen.
    return profile && m_editingPIN == profile->id;
}

void ParentChildProfiles::setNewName(const QString &name)
{
    if (name == m_newName)
        return;
    m_newName = name;
    emit newNameChanged();
}

bool ParentChildProfiles::canCreate() const
{
    // Trimming serves this test alone: a name of three spaces gives false, but createProfile hands
    // m_newName over as typed.
    return !m_newName.trimmed().isEmpty();
}

QVariantList ParentChildProfiles::pending() const
{
    QVariantList sections;
    // The rows follow the session's pending list, in which accept() looks up its index.
    for (const MacAssignment &assignment : m_session.pending()) {
        QVariantList links;
        // A household child is linked only to a profile that belongs to no family yet.
        for (const ChildProfile &profile : availableProfiles()) {
            if (!profile.family)
                links.append(QVariantMap{{QStringLiteral("title"), QStringLiteral("关联本机档案 ") + profile.name},
                                         {QStringLiteral("profileID"), ProfileIDText::of(profile.id)}});
        }
        // The row is added even when every available profile has a family; its links are then
        // empty.
        sections.append(QVariantMap{
            {QStringLiteral("header"), QStringLiteral("关联家庭孩子「%1」").arg(assignment.child.name)},
            {QStringLiteral("links"), links}});
    }
    return sections;
}

QString ParentChildProfiles::error() const
{
    return m_session.errorText();
}

void ParentChildProfiles::createProfile()
{
    ChildProfiles *catalog = m_session.catalog();
    if (!catalog)
        return;
    ChildProfile profile;
    try {
        profile = catalog->create(m_newName);
    } catch (const std::exception &failure) {
        m_session.setError(QString::fromUtf8(failure.what()));
        // Returns before the name is cleared, so the parent can correct it and try again.
        return;
    }
    m_journal.record(QStringLiteral("家长"), QStringLiteral("创建孩子档案"), profile.name, &profile,
                     ActivityModule::management);
    // Reloading comes before choosing because selectedProfile() searches the session's list; the
    // other way round, the new id could be announced before it can be found there.
    m_session.reloadProfiles();
    setSelection(profile.id);
    setNewName(QString());
    m_session.setError(std::nullopt);
}

void ParentChildProfiles::accept(int pendingIndex, const QString &localProfile)
{
    // The list may have shrunk since the rows were built, so an index past its end is ignored.
    if (pendingIndex < 0 || pendingIndex >= m_session.pending().size())
        return;
    // Runs on by itself; its outcome shows through the session's pending list and error.
    QCoro::Task<> settling = settleHouseholdChild(m_session, m_household, m_session.pending().at(pendingIndex),
                                                  ProfileIDText::parse(localProfile));
    // A QCoro task starts when it is called, and destroying its handle does not cancel it.
    Q_UNUSED(settling)
}

void ParentChildProfiles::openPINEditor()
{
    if (const std::optional<ChildProfile> profile = selectedProfile())
        setEditingPIN(profile->id);
}

void ParentChildProfiles::closePINEditor()
{
    setEditingPIN(std::nullopt);
}

void ParentChildProfiles::followProfiles()
{
    QList<QUuid> ids;
    for (const ChildProfile &profile : availableProfiles())
        ids.append(profile.id);
    // Order counts in this comparison, names do not: a rename leaves the ids equal and an open
    // editor alone.
    if (ids != m_availableIDs) {
        m_availableIDs = ids;
        // The profile whose editor is open may have left this computer.
        if (m_editingPIN && !ids.contains(*m_editingPIN))
            setEditingPIN(std::nullopt);
    }
    // Sent even when the ids are equal, since names or PIN state may have changed. The pending
    // rows are included because their links carry profile names and depend on each profile's
    // family.
    emit profilesChanged();
    emit selectionChanged();
    emit editingPINChanged();
    emit pendingChanged();
}

void ParentChildProfiles::selectionMoved()
{
    // Closing first means that listeners to selectionChanged do not find the new choice beside the
    // previous profile's editor.
    setEditingPIN(std::nullopt);
    emit selectionChanged();
}

void ParentChildProfiles::setEditingPIN(const std::optional<QUuid> &editing)
{
    if (editing == m_editingPIN)
        return;
    m_editingPIN = editing;
    emit editingPINChanged();
}

} // namespace kivora
