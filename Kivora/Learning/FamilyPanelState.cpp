/*
 * Backs the family page by deriving nearly everything from the session, the window's view state
 * and the selected child's game host. Changes of the training store, the host registry or the
 * profiles all lead to follow(), which picks the host again and then emits one shared changed
 * signal for the properties to be read anew. The invitation depends on a chain: a view state gives
 * a profile, a linked profile with an open store gives a host, and the host gives the table and
 * the binding. Only the two picker choices and the followed host are kept here.
 */
#include "Kivora/Learning/FamilyPanelState.h"

#include "Kivora/Learning/LearningUnlocks.h"
#include "KivoraCore/BoardGames/GoGame.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "KivoraCore/Navigation/AppRoute.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Session/FamilyLink.h"

#include <array>

namespace kivora {

namespace {

// The picker's titles, in the order of the game kinds.
constexpr std::array<const char *, BoardGameKind::caseCount> invitationGameTitles{
    "军棋", "五子棋", "黑白棋", "斗兽棋", "中国象棋", "国际象棋", "围棋"};
// The picker index selects from this array, so its order is also the order of the titles; the
// initial index 2 means nineteen lines.
constexpr std::array<GoBoardSize, 3> invitationGoSizes{GoBoardSize::nine, GoBoardSize::thirteen,
                                                       GoBoardSize::nineteen};

BoardGameKind invitationKind(int index)
{
    // There is no range check here: the index must be from 0 to caseCount - 1, which
    // setInvitationGame guarantees for the stored choice.
    return BoardGameKind::allCases()[size_t(index)];
}

} // namespace

FamilyPanelState::FamilyPanelState(QObject *parent)
    : FamilyPanelState(ChildSession::shared(), JunqiHosts::shared(), parent)
{
}

FamilyPanelState::FamilyPanelState(ChildSession &session, JunqiHosts &hosts, QObject *parent,
                                   FamilyLink &familyLink)
    : QObject(parent)
    , m_session(session)
    , m_hosts(hosts)
    , m_familyLink(familyLink)
    , m_follower(this, {&Trainer::storeChanged}, [this] { follow(); })
{
    // A profile linked to or unlinked from the household, or a host registered anew.
    connect(&m_hosts, &JunqiHosts::hostsChanged, this, &FamilyPanelState::follow);
    // A change of profiles can alter the family link, and with it whether a host may be followed
    // at all.
    connect(&m_session, &ChildSession::profilesChanged, this, &FamilyPanelState::follow);
}

std::optional<ChildProfile> FamilyPanelState::profile() const
{
    // The profile is looked up on each call rather than cached, so an edit in the session shows at
    // once; without a view state there is none.
    return viewState() ? LearningUnlocks::profile(m_session, QUuid(viewState()->profileIDText())) : std::nullopt;
}

void FamilyPanelState::setViewState(TrainingViewState *viewState)
{
    if (!m_follower.setViewState(viewState))
        return;
    // The host must be switched before the signals go out, because their listeners read hasTable
    // and canInvite, which depend on it.
    followHost();
    emit viewStateChanged();
    emit changed();
}

bool FamilyPanelState::linked() const
{
    const std::optional<ChildProfile> current = profile();
    return current && current->family;
}

bool FamilyPanelState::showsInvitation() const
{
    return linked() && m_follower.model() && m_follower.model()->hasStore();
}

QStringList FamilyPanelState::gameTitles() const
{
    QStringList titles;
    for (const char *title : invitationGameTitles)
        titles.append(QString::fromUtf8(title));
    return titles;
}

QStringList FamilyPanelState::goSizeTitles() const
{
    QStringList titles;
    for (const GoBoardSize size : invitationGoSizes)
        titles.append(QString::number(int(size)) + QStringLiteral(" 路"));
    return titles;
}

void FamilyPanelState::setInvitationGame(int game)
{
    // An index outside the list is ignored and the former choice stays; choosing the same game
    // again emits nothing.
    if (game < 0 || game >= BoardGameKind::caseCount || game == m_invitationGame)
        return;
    m_invitationGame = game;
    emit changed();
}

void FamilyPanelState::setInvitationGoSize(int size)
{
    if (size < 0 || size >= int(invitationGoSizes.size()) || size == m_invitationGoSize)
        return;
    m_invitationGoSize = size;
    emit changed();
}

JunqiHost *FamilyPanelState::host() const
{
    // The condition is tested again on each read, so a host followed earlier is not handed out
    // once the child is unlinked or the store is closed. The QPointer yields null if the host has
    // been destroyed.
    return showsInvitation() ? m_followedHost.data() : nullptr;
}

void FamilyPanelState::follow()
{
    followHost();
    emit changed();
}

void FamilyPanelState::followHost()
{
    // Registering a new host announces the registry's change, which lands here again.
    if (m_followingHost)
        return;
    // While this is set, a nested call returns at once, so the registry lookup below is not
    // entered a second time.
    m_followingHost = true;
    // The store is dereferenced only when showsInvitation holds, which implies a view state, a
    // model and an open store.
    JunqiHost *current = showsInvitation()
        ? &m_hosts.host(QUuid(viewState()->profileIDText()), m_follower.model()->store())
        : nullptr;
    m_followingHost = false;
    // Keeping the connection for an unchanged host avoids connecting twice and emitting changed
    // twice for one event.
    if (current == m_followedHost)
        return;
    // Without this, the previous child's host would go on triggering updates of this panel.
    disconnect(m_hostConnection);
    m_followedHost = current;
    if (current)
        m_hostConnection = connect(current, &JunqiHost::changed, this, &FamilyPanelState::changed);
}

bool FamilyPanelState::hasTable() const
{
    const JunqiHost *current = host();
    return current && current->table(invitationKind(m_invitationGame)).room().has_value();
}

bool FamilyPanelState::canInvite() const
{
    const JunqiHost *current = host();
    if (!current)
        return false;
    const std::optional<JunqiBinding> binding = current->familyBinding();
    const std::optional<ChildProfile> child = profile();
    // A host alone is not enough: the binding and the profile must both exist and agree.
    return binding && child && bindingMatchesProfile(*binding, *child);
}

bool FamilyPanelState::showsGoSize() const
{
    // The board size matters only for a table yet to be opened, so the picker disappears once a Go
    // room exists.
    return invitationKind(m_invitationGame) == BoardGameKind::go && !hasTable();
}

QString FamilyPanelState::inviteTitle() const
{
    return hasTable() ? QStringLiteral("返回已有棋桌") : QStringLiteral("发送邀请到家长手机");
}

bool FamilyPanelState::bindingMatchesProfile(const JunqiBinding &binding, const ChildProfile &profile)
{
    // Both optionals are tested before they are dereferenced. The generation must match too: a
    // binding of generation 3 is refused for a profile at generation 4, even with the same family
    // and child.
    return profile.family && profile.child && binding.family == *profile.family && binding.child == *profile.child
        && binding.generation == profile.generation;
}

void FamilyPanelState::askForPairing()
{
    m_familyLink.requestPairing();
}

void FamilyPanelState::openMessages()
{
    if (viewState())
        viewState()->navigator()->request(AppRoute::page(Trainer::Page::messages));
}

void FamilyPanelState::sendInvitation()
{
    JunqiHost *current = host();
    if (!current)
        return;
    const BoardGameKind kind = invitationKind(m_invitationGame);
    // An existing room is reused and the chosen size is then ignored. The size is passed for each
    // kind of game, not just for Go.
    if (!hasTable())
        current->openTable(JunqiMode::family, kind, invitationGoSizes[size_t(m_invitationGoSize)], std::nullopt);
    // The view state needs no null check, since a host is returned only when a profile was found
    // through it.
    viewState()->navigator()->request(AppRoute::games(MiniGameKind::board(kind)));
}

} // namespace kivora
