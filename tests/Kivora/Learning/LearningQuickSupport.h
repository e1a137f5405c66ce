#pragma once

#include "KivoraCore/Household/MacAssignment.h"

#include <QHash>
#include <QObject>
#include <QVariantList>

#include <memory>
#include <vector>

namespace kivora::test {

class RewardWindowFixture;

/// Learning windows for the Qt Quick tests of the today page and the reward dashboard:
/// each over a new child of the program's session (in test mode) with its own real
/// training database, and the parent's side of the wallet. Registered as the singleton
/// `KivoraTest.LearningTest`.
class LearningQuickSupport : public QObject {
    Q_OBJECT

public:
    LearningQuickSupport();
    ~LearningQuickSupport() override;

    /// A new child named `name`, signed in, with its learning window shown (a
    /// TrainingViewState); it lives until the end of the run.
    Q_INVOKABLE QObject *newWindow(const QString &name);
    /// A new child named `name`, signed in, whose training database cannot be opened (a
    /// folder stands in its place); returns its profile id.
    Q_INVOKABLE QString newChildWithoutStore(const QString &name);
    /// A parent's reward (positive) or deduction of the window's child.
    Q_INVOKABLE void adjust(QObject *window, int amount, const QString &reason);
    /// A gift added by a parent, with a small picture when `picture`; returns its id.
    Q_INVOKABLE QString addGift(QObject *window, const QString &name, int price, int stock, bool picture);
    Q_INVOKABLE void setStarPrice(QObject *window, int price);
    /// The child buys `minutes` of viewing and orders the gift `giftID` under the rules in
    /// force, straight through the store; then the window reloads.
    Q_INVOKABLE void spend(QObject *window, int minutes, const QString &giftID);
    /// Marks the window's child's wallet as failing (or passing again) its integrity check.
    Q_INVOKABLE void markWalletDamaged(QObject *window, bool damaged);
    /// The child's ledger read back through the store's signature check, in ledger order:
    /// id, stars and seconds of each event.
    Q_INVOKABLE QVariantList signedLedger(QObject *window) const;
    /// The ids of the child's gift orders, as upper-case text.
    Q_INVOKABLE QStringList giftOrders(QObject *window) const;
    /// Links the window's child to a household child assigned to this computer (generation 1).
    Q_INVOKABLE void linkToFamily(QObject *window);
    /// The board tables of the child of `viewState` (a learning view made by the test, on
    /// its own training database) learn of the child's assignment made by linkToFamily.
    Q_INVOKABLE void assignBoardTables(QObject *viewState);
    /// The game kinds ("go", ...) of the child's stored board tables.
    Q_INVOKABLE QStringList boardRoomKinds(QObject *window) const;
    /// Whether a learning window asked the family link for the pairing since the last
    /// `resetPairingRequest`.
    Q_INVOKABLE bool pairingRequested() const { return m_pairingRequested; }
    Q_INVOKABLE void resetPairingRequest() { m_pairingRequested = false; }

private:
    RewardWindowFixture &fixtureOf(QObject *window) const;

    std::vector<std::unique_ptr<RewardWindowFixture>> m_windows;
    bool m_pairingRequested = false;
    QHash<QUuid, MacAssignment> m_assignments;
};

} // namespace kivora::test
