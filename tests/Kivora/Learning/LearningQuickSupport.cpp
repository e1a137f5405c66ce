/*
 * Backs the Qt Quick tests with real children, windows and stores. `newWindow` creates and selects
 * a child, builds a fixture over it and hands the fixture's view state to QML; most other methods
 * take that object back and find its fixture through `fixtureOf`. Changes then go through the
 * fixture, its session or its store, and the reading methods report what the store holds.
 * `linkToFamily` also remembers the child's assignment, which `assignBoardTables` later passes to
 * the board tables, so it has to run first.
 */
#include "tests/Kivora/Learning/LearningQuickSupport.h"

#include "tests/Kivora/Learning/FamilyAssignment.h"
#include "tests/Kivora/Learning/RewardWindowFixture.h"
#include "Kivora/Learning/FamilyPanelState.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "KivoraCore/Session/FamilyLink.h"
#include "KivoraCore/Training/BoardRoomStore.h"

#include <QDir>
#include <QFile>
#include <QJSEngine>

namespace kivora::test {

// With `this` as context the connection ends with the object. The flag only ever turns on here and
// stays on until the test resets it.
LearningQuickSupport::LearningQuickSupport()
{
    // The learning windows' family panels ask the program's family link for the pairing.
    connect(&FamilyLink::shared(), &FamilyLink::pairingRequested, this, [this] { m_pairingRequested = true; });
}
// Defined here, where `RewardWindowFixture` is a complete type; the header only declares it, and
// destroying the `unique_ptr` elements needs the full class.
LearningQuickSupport::~LearningQuickSupport() = default;

QObject *LearningQuickSupport::newWindow(const QString &name)
{
    ChildSession &session = ChildSession::shared();
    const ChildProfile child = session.catalog()->create(name);
    session.reloadProfiles();
    // Must come before the fixture is built, because the fixture is given the session and no child
    // id.
    session.setSelected(child.id);
    // The vector holds pointers, so when it grows the fixtures stay where they are and states
    // already handed to QML remain valid.
    m_windows.push_back(std::make_unique<RewardWindowFixture>(&session));
    // The state is a member of the fixture. Without this call the QML engine could take a
    // parentless object returned from an invokable as its own and delete it during garbage
    // collection.
    QJSEngine::setObjectOwnership(&m_windows.back()->state, QJSEngine::CppOwnership);
    return &m_windows.back()->state;
}

QString LearningQuickSupport::newChildWithoutStore(const QString &name)
{
    ChildSession &session = ChildSession::shared();
    const ChildProfile child = session.catalog()->create(name);
    const QString database = QDir(session.catalog()->folder()).filePath(child.databaseFileName());
    // A file left at this path would make `mkpath` fail, so it goes first; the folder then takes
    // the database's name.
    QFile::remove(database);
    QDir().mkpath(database);
    session.reloadProfiles();
    session.setSelected(child.id);
    // No fixture is kept for this child, so the methods that take a window cannot be used on it.
    return child.id.toString(QUuid::WithoutBraces).toUpper();
}

// Compares addresses only. A null pointer or a view state made elsewhere matches no fixture and
// ends the run through `qFatal`, which is why no return follows the loop.
RewardWindowFixture &LearningQuickSupport::fixtureOf(QObject *window) const
{
    for (const auto &fixture : m_windows) {
        if (&fixture->state == window)
            return *fixture;
    }
    qFatal("LearningQuickSupport: not a window of this support");
}

void LearningQuickSupport::adjust(QObject *window, int amount, const QString &reason)
{
    fixtureOf(window).adjust(amount, reason);
}

QString LearningQuickSupport::addGift(QObject *window, const QString &name, int price, int stock, bool picture)
{
    RewardWindowFixture &fixture = fixtureOf(window);
    // Starts from the catalog in force, so gifts added earlier are still there when the edited
    // copy is handed back.
    RewardCatalog catalog = fixture.store().appliedRules().catalog();
    GiftItem gift = GiftItem::make(name, price, stock);
    gift.details = QStringLiteral("家长准备的小礼物");
    if (picture)
        gift.thumbnail = encodedPicture("JPEG");
    catalog.gifts.append(gift);
    fixture.editCatalog(catalog);
    // The same upper-case form without braces that `giftOrders` returns, so a test can compare the
    // two as plain text.
    return gift.id.toString(QUuid::WithoutBraces).toUpper();
}

void LearningQuickSupport::setStarPrice(QObject *window, int price)
{
    fixtureOf(window).setStarPrice(price);
}

void LearningQuickSupport::spend(QObject *window, int minutes, const QString &giftID)
{
    RewardWindowFixture &fixture = fixtureOf(window);
    TrainingStore &store = fixture.store();
    const RewardReport report = store.rewardReport();
    const RewardRules rules = store.appliedRules();
    store.redeemMinutes(minutes, QUuid::createUuid(), report.generation, report.revision, rules.starPrice, false,
                        Date::now());
    // `QUuid` reads the text whatever its letter case, so an id from `addGift` matches. If it
    // matches no gift, nothing is ordered, but the minutes are still redeemed.
    for (const GiftItem &gift : rules.gifts) {
        if (gift.id == QUuid(giftID))
            store.orderGift(gift, QUuid::createUuid(), report.generation, report.revision, Date::now());
    }
    // The purchases went to the store behind the model's back, so the model has to be told to read
    // them.
    fixture.model().refreshRewards();
}

void LearningQuickSupport::markWalletDamaged(QObject *window, bool damaged)
{
    RewardWindowFixture &fixture = fixtureOf(window);
    if (damaged)
        fixture.session().addDamagedWallet(fixture.child());
    else
        fixture.session().removeDamagedWallet(fixture.child());
}

QVariantList LearningQuickSupport::signedLedger(QObject *window) const
{
    QVariantList events;
    // Each event becomes a map, which QML sees as an object with `id`, `stars` and `seconds`.
    for (const WalletEvent &event : fixtureOf(window).store().rewardReport().events)
        events.append(QVariantMap{{"id", event.id}, {"stars", event.stars}, {"seconds", event.seconds}});
    return events;
}

QStringList LearningQuickSupport::giftOrders(QObject *window) const
{
    QStringList orders;
    for (const GiftOrder &order : fixtureOf(window).store().rewardReport().orders)
        orders.append(order.id.toString(QUuid::WithoutBraces).toUpper());
    return orders;
}

void LearningQuickSupport::linkToFamily(QObject *window)
{
    RewardWindowFixture &fixture = fixtureOf(window);
    const MacAssignment assignment = firstFamilyAssignment(fixture.state.childName());
    fixture.session().catalog()->apply(assignment, fixture.child());
    fixture.session().reloadProfiles();
    // Kept by child id for `assignBoardTables`; linking the same child again replaces the entry.
    m_assignments.insert(fixture.child(), assignment);
}

// Goes by profile id, not `fixtureOf`, since this view state is not one of the support's own
// windows. It must be a `TrainingViewState`, as the cast result is used directly.
void LearningQuickSupport::assignBoardTables(QObject *viewState)
{
    auto *state = qobject_cast<TrainingViewState *>(viewState);
    const QUuid child(state->profileIDText());
    // For a child that was never linked, `value` gives a default-constructed assignment.
    JunqiHosts::shared().host(child, state->model()->store()).setAssignment(m_assignments.value(child));
}

QStringList LearningQuickSupport::boardRoomKinds(QObject *window) const
{
    QStringList kinds;
    // One entry per stored room, so two rooms of the same kind give that kind twice.
    for (const JunqiRoom &room : BoardRoomStore::boardRooms(fixtureOf(window).store()))
        kinds.append(room.kind().rawValue());
    return kinds;
}

} // namespace kivora::test
