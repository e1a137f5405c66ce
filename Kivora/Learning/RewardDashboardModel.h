#pragma once

#include "Kivora/Learning/RewardRulesAssignment.h"
#include "Kivora/Learning/LearningWindowFollower.h"
#include "KivoraCore/Wallet/GiftItem.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

class ChildSession;
class Trainer;
/// The child's wish-ticket shop ("心愿小铺") of the learning window: the balance and
/// viewing figures, the minutes options, the gift shop with the wish, the orders and the
/// ledger, all computed from the window's model each time they are read, and the purchase
/// flow: a pick opens the confirmation, confirming checks the family's rules once more and
/// runs the wallet's exchange on the child's training database. Keeps only the message
/// line, the pending purchase and whether one is being processed. GUI thread only.
class RewardDashboardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::TrainingViewState *viewState READ viewState WRITE setViewState NOTIFY viewStateChanged)
    // Balance header and minutes card.
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY walletChanged)
    Q_PROPERTY(QString watchableText READ watchableText NOTIFY walletChanged)
    Q_PROPERTY(QString bankedText READ bankedText NOTIFY walletChanged)
    Q_PROPERTY(QString redeemedText READ redeemedText NOTIFY walletChanged)
    Q_PROPERTY(QString ruleText READ ruleText NOTIFY walletChanged)
    Q_PROPERTY(QString blockReason READ blockReasonText NOTIFY walletChanged)
    Q_PROPERTY(QString savedForLaterText READ savedForLaterText NOTIFY walletChanged)
    Q_PROPERTY(QString minutesSubtitle READ minutesSubtitle NOTIFY walletChanged)
    Q_PROPERTY(QVariantList minuteOptions READ minuteOptions NOTIFY walletChanged)
    // Gift shop, orders and ledger.
    Q_PROPERTY(bool catalogEmpty READ catalogEmpty NOTIFY walletChanged)
    Q_PROPERTY(QVariantMap wishCard READ wishCard NOTIFY walletChanged)
    Q_PROPERTY(QVariantList giftRows READ giftRows NOTIFY walletChanged)
    Q_PROPERTY(QVariantList orderCards READ orderCards NOTIFY walletChanged)
    Q_PROPERTY(QVariantList ledgerLines READ ledgerLines NOTIFY walletChanged)
    // The message line and the confirmation sheet.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool hasPurchase READ hasPurchase NOTIFY purchaseChanged)
    Q_PROPERTY(QString purchaseTitle READ purchaseTitle NOTIFY purchaseChanged)
    Q_PROPERTY(QString purchaseCostText READ purchaseCostText NOTIFY purchaseChanged)

public:
    /// A purchase awaiting confirmation; its request id makes each pick a new purchase.
    struct Purchase {
        QUuid requestID;
        /// The gift exactly as displayed, for a gift.
        std::optional<GiftItem> gift;
        /// For viewing minutes: how many, at the price displayed when picked.
        qint64 minutes = 0;
        qint64 pricePerMinute = 0;

        qint64 price() const { return gift ? gift->price : minutes * pricePerMinute; }
    };

    /// What the program's dashboards confirm purchases with; the program installs them at
    /// start, above this layer (the family's pairing).
    struct ProgramServices {
        RewardRulesAssignment::Check checkRules;
        /// Asked after a gift order the family's cloud confirmed.
        std::function<void()> requestFamilySync;
    };
    static void setProgramServices(ProgramServices services);

    /// A dashboard over the program's session with the program's services; without them
    /// (a window shown on its own) purchases are confirmed with the rules on this computer.
    explicit RewardDashboardModel(QObject *parent = nullptr);
    /// A dashboard over `session` that confirms purchases with `checkRules`.
    RewardDashboardModel(ChildSession &session, RewardRulesAssignment::Check checkRules, QObject *parent);

    TrainingViewState *viewState() const { return m_follower.viewState(); }
    void setViewState(TrainingViewState *viewState);
    /// Asked after a gift order the family's cloud confirmed, so it travels soon.
    void setRequestFamilySync(std::function<void()> request) { m_requestFamilySync = std::move(request); }

    QString balanceText() const;
    QString watchableText() const;
    QString bankedText() const;
    QString redeemedText() const;
    QString ruleText() const;
    /// Why the child may not watch now; empty when nothing blocks viewing or no report is loaded.
    std::optional<QString> blockReason() const;
    QString blockReasonText() const { return blockReason().value_or(QString()); }
    QString savedForLaterText() const;
    QString minutesSubtitle() const;
    QVariantList minuteOptions() const;
    bool catalogEmpty() const;
    QVariantMap wishCard() const;
    QVariantList giftRows() const;
    QVariantList orderCards() const;
    QVariantList ledgerLines() const;

    QString message() const { return m_message; }
    bool busy() const { return m_busy; }
    bool hasPurchase() const { return m_purchase.has_value(); }
    const std::optional<Purchase> &purchase() const { return m_purchase; }
    /// "视频观看时长 · 5 分钟" or the gift's name.
    QString purchaseTitle() const;
    /// "使用 10 张心愿券，兑换后还剩 2 张" with the live balance.
    QString purchaseCostText() const;

    /// An enabled minutes option: the confirmation for `minutes` at today's price.
    Q_INVOKABLE void pickMinutes(int minutes);
    /// A gift's "兑换": the confirmation for that gift as displayed.
    Q_INVOKABLE void pickGift(const QString &giftID);
    /// "取消".
    Q_INVOKABLE void cancelPurchase();
    /// "确认兑换": nothing while busy or without a signed-in child; otherwise checks the
    /// rules and buys, then closes the sheet and reloads the wallet whatever the outcome.
    Q_INVOKABLE void confirm();
    /// "设为心愿" / "当前心愿": stores the gift as the wish; a failure goes to the message line.
    Q_INVOKABLE void chooseWish(const QString &giftID);

signals:
    void viewStateChanged();
    void walletChanged();
    void messageChanged();
    void busyChanged();
    void purchaseChanged();

private:
    Trainer *model() const { return m_follower.model(); }
    /// Whether the library holds videos the minutes can go to without an allowed site.
    bool hasLibraryVideos() const;
    qint64 balance() const;
    qint64 watchable() const;
    qint64 redeemable() const;
    std::optional<GiftItem> displayedGift(const QString &giftID) const;
    QCoro::Task<> buy(Purchase purchase, QUuid child, QUuid loginSession);
    void exchange(const Purchase &purchase, const RewardRulesAssignment &assignment);
    void finishPurchase();
    void setMessage(const QString &message);
    /// Clears "…等待家长交付。" once the parent has delivered or refunded that order.
    void dropSettledOrderMessage();
    void setBusy(bool busy);
    void setPurchase(const std::optional<Purchase> &purchase);
    static ProgramServices &programServices();

    ChildSession &m_session;
    RewardRulesAssignment::Check m_checkRules;
    std::function<void()> m_requestFamilySync;
    LearningWindowFollower m_follower;
    QString m_message;
    /// The order the message line says is waiting for delivery.
    std::optional<QUuid> m_awaitedOrder;
    bool m_busy = false;
    std::optional<Purchase> m_purchase;
};

} // namespace kivora
