#pragma once

#include "Kivora/ParentCenter/LearningRewardEditor.h"
#include "Kivora/ParentCenter/RewardCatalogEditor.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Wallet/WalletView.h"
#include "KivoraCore/Wallet/RewardRules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class ChildSession;
class MacActivityLog;
class TrainingStore;
struct ChildProfile;

/// The parent's direct hand on one child's wallet on this computer, in two modes. The
/// emergency section shows today's rules and ledger, a local reward or deduction, a pause of
/// viewing for today or until further notice, ending the current viewing, and handing over
/// waiting gift orders. The gifts section ("礼品与兑换") opens the learning reward editor and
/// the catalogue editor, shows the viewing time bought and left and lists the gift orders
/// with hand-over and refund. Every change is made by the wallet in the child's training
/// database; a pause or end for the signed-in child also stops the viewing at once (and
/// closes the reward player's tabs, when the page handed the player in). GUI thread only.
class LocalFamilyPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Upper-case UUID text of the chosen child; empty for none.
    Q_PROPERTY(QString profileID READ profileIDText WRITE setProfileIDText NOTIFY profileChanged)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY profileChanged)
    /// The reward player whose tabs close when the signed-in child's viewing is stopped.
    Q_PROPERTY(kivora::RewardPlayer *rewardPlayer READ rewardPlayer WRITE setRewardPlayer NOTIFY rewardPlayerChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY walletChanged)
    Q_PROPERTY(QString balanceLine READ balanceLine NOTIFY walletChanged)
    Q_PROPERTY(QString rulesLine READ rulesLine NOTIFY walletChanged)
    /// Today's ledger entries, newest booking first, as "note · +3 张心愿券".
    Q_PROPERTY(QStringList todayEntries READ todayEntries NOTIFY walletChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY walletChanged)
    Q_PROPERTY(bool pausedToday READ pausedToday NOTIFY walletChanged)
    /// Waiting gift orders: {orderID, label "当面交付 <gift>"} in report order.
    Q_PROPERTY(QVariantList waitingOrders READ waitingOrders NOTIFY walletChanged)
    Q_PROPERTY(int amount READ amount WRITE setAmount NOTIFY amountChanged)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY reasonChanged)
    Q_PROPERTY(bool canBook READ canBook NOTIFY bookableChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // The gifts mode.
    /// "累计已兑换 0:30:00 · 剩余待用 0:10:00".
    Q_PROPERTY(QString viewingLine READ viewingLine NOTIFY walletChanged)
    /// "当前可看 0:10:00".
    Q_PROPERTY(QString watchableLine READ watchableLine NOTIFY walletChanged)
    /// The note of the latest catalogue entry of the ledger; empty when there is none.
    Q_PROPERTY(QString catalogNote READ catalogNote NOTIFY walletChanged)
    /// Every gift order in report order: {orderID, title, statusLine, details, message, pending}.
    Q_PROPERTY(QVariantList orderRows READ orderRows NOTIFY walletChanged)
    Q_PROPERTY(bool canRefund READ canRefund NOTIFY bookableChanged)
    /// The open learning reward editor, or null.
    Q_PROPERTY(kivora::LearningRewardEditor *learningEditor READ learningEditor NOTIFY learningEditorChanged)
    /// The open catalogue editor, or null.
    Q_PROPERTY(kivora::RewardCatalogEditor *catalogEditor READ catalogEditor NOTIFY catalogEditorChanged)

public:
    /// The stepper's bounds.
    static constexpr int minimumAmount = -100;
    static constexpr int maximumAmount = 100;

    explicit LocalFamilyPanel(QObject *parent = nullptr);
    /// A panel over `session`, which must outlive it.
    explicit LocalFamilyPanel(ChildSession &session, QObject *parent = nullptr);
    /// A panel over `session` that journals learning rule changes in `journal`; both must
    /// outlive it.
    LocalFamilyPanel(ChildSession &session, MacActivityLog &journal, QObject *parent = nullptr);

    QString profileIDText() const;
    void setProfileIDText(const QString &id);
    RewardPlayer *rewardPlayer() const { return m_rewardPlayer; }
    void setRewardPlayer(RewardPlayer *player);
    bool hasProfile() const { return selectedProfile() != nullptr; }
    bool hasReport() const { return m_report.has_value(); }
    const std::optional<WalletView> &report() const { return m_report; }
    const RewardRules &rules() const { return m_rules; }
    QString balanceLine() const;
    QString rulesLine() const;
    QStringList todayEntries() const;
    bool paused() const { return m_rules.paused; }
    bool pausedToday() const;
    QVariantList waitingOrders() const;
    int amount() const { return m_amount; }
    void setAmount(int amount);
    QString reason() const { return m_reason; }
    void setReason(const QString &reason);
    bool canBook() const;
    QString message() const { return m_message; }
    QString viewingLine() const;
    QString watchableLine() const;
    QString catalogNote() const;
    QVariantList orderRows() const;
    bool canRefund() const;
    LearningRewardEditor *learningEditor() const { return m_learningEditor; }
    RewardCatalogEditor *catalogEditor() const { return m_catalogEditor; }

    /// Reads the chosen child's wallet report and rules again.
    Q_INVOKABLE void reload();
    /// "记入账本": books `amount` with `reason`; the reason is cleared after success.
    Q_INVOKABLE void book();
    /// The toggle "持续暂停观看，直到家长恢复".
    Q_INVOKABLE void setContinuousPause(bool on);
    /// "今天暂停观看" / "恢复今天的观看", from the state drawn.
    Q_INVOKABLE void toggleTodayPause();
    /// "立即结束观看".
    Q_INVOKABLE void endViewing();
    /// "当面交付 <gift>" of the waiting order `orderID`.
    Q_INVOKABLE void handOver(const QString &orderID);
    /// "退回全部心愿券" of the waiting order `orderID`, with `reason` as typed.
    Q_INVOKABLE void refund(const QString &orderID);

    /// "学习奖励规则": opens the learning reward editor on the rules in force.
    Q_INVOKABLE void openLearningEditor();
    Q_INVOKABLE void closeLearningEditor();
    /// "管理礼品与观看设置" (gifts page) or "小游戏奖励" (games page): opens the catalogue
    /// editor on the catalogue as last read; the gifts page reads today's free-video use at
    /// once and every 5 seconds while it is open.
    Q_INVOKABLE void openCatalogEditor(kivora::RewardCatalogEditor::Page page);
    Q_INVOKABLE void closeCatalogEditor();

    /// The learning editor's save for the child `opened` as it was when the editor opened:
    /// refused with "孩子档案已经变化。" when the stored profile is gone, unavailable or
    /// relinked; else stored by the wallet, journalled "调整学习奖励规则" and read again.
    void saveLearningRewards(const LearningRewardSettings &settings, const LearningRewardSettings &baseline,
                             const ChildProfile &opened);
    /// The catalogue editor's save for the child `profileID`: refused with "孩子档案已经变化。"
    /// when that child is gone or unavailable; else merged by the wallet and read again.
    void saveCatalog(const RewardCatalogEdit &edit, const QUuid &profileID);

signals:
    void profileChanged();
    void rewardPlayerChanged();
    void walletChanged();
    void amountChanged();
    void reasonChanged();
    void bookableChanged();
    void messageChanged();
    /// The signed-in child's viewing was stopped with `message`.
    void viewingStopped(const QString &message);
    void learningEditorChanged();
    void catalogEditorChanged();

private:
    using StoreOperation = std::function<void(TrainingStore &)>;

    const ChildProfile *selectedProfile() const;
    QString today() const;
    /// Runs `operation` on the chosen child's store and reads the wallet again; true when
    /// the operation succeeded.
    bool perform(const StoreOperation &operation);
    /// Reads report and rules from `store`.
    void readWallet(TrainingStore &store);
    /// Reads the wallet again when the family's day turns, so that today's list and
    /// earnings follow the new day.
    void scheduleDayTurn();
    void showFailure(const std::exception &failure, bool integrity);
    /// Stops the viewing when the chosen child is the one signed in.
    void stopViewing(const QString &message);
    void setMessage(const QString &message);
    /// Settles the order `orderID`: handed over without a reason, refunded with one.
    void settle(const QString &orderID, const std::optional<QString> &refundReason);
    /// Reads today's free-video use of the chosen child into the open catalogue editor.
    void readFreeVideoUsage();
    /// Replaces an open editor (deleted later) by `editor`.
    template <typename Editor>
    void replaceEditor(Editor *&slot, Editor *editor);

    ChildSession &m_session;
    MacActivityLog &m_journal;
    QPointer<RewardPlayer> m_rewardPlayer;
    QUuid m_profileID;
    std::optional<WalletView> m_report;
    RewardRules m_rules;
    int m_amount = 5;
    QString m_reason;
    QString m_message;
    QTimer m_dayTurn;
    LearningRewardEditor *m_learningEditor = nullptr;
    RewardCatalogEditor *m_catalogEditor = nullptr;
    QTimer m_freeVideoWatch;
};

} // namespace kivora
