#pragma once

#include "KivoraCore/Wallet/RewardReport.h"
#include "KivoraCore/Wallet/RewardRules.h"

#include <QObject>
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
class TrainingStore;
struct ChildProfile;

/// The parent's direct hand on one child's wallet on this computer, as the emergency
/// section shows it: today's rules and ledger, a local reward or deduction, a pause of
/// viewing for today or until further notice, ending the current viewing, and handing over
/// waiting gift orders. Every change is booked by the wallet in the child's training
/// database; a pause or end for the signed-in child also stops the viewing at once. GUI
/// thread only.
class LocalFamilyPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Upper-case UUID text of the chosen child; empty for none.
    Q_PROPERTY(QString profileID READ profileIDText WRITE setProfileIDText NOTIFY profileChanged)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY profileChanged)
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

public:
    /// The stepper's bounds.
    static constexpr int minimumAmount = -100;
    static constexpr int maximumAmount = 100;

    explicit LocalFamilyPanel(QObject *parent = nullptr);
    /// A panel over `session`, which must outlive it.
    explicit LocalFamilyPanel(ChildSession &session, QObject *parent = nullptr);

    QString profileIDText() const;
    void setProfileIDText(const QString &id);
    bool hasProfile() const { return selectedProfile() != nullptr; }
    bool hasReport() const { return m_report.has_value(); }
    const std::optional<RewardReport> &report() const { return m_report; }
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

signals:
    void profileChanged();
    void walletChanged();
    void amountChanged();
    void reasonChanged();
    void bookableChanged();
    void messageChanged();
    /// The signed-in child's viewing was stopped with `message`.
    void viewingStopped(const QString &message);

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

    ChildSession &m_session;
    QUuid m_profileID;
    std::optional<RewardReport> m_report;
    RewardRules m_rules;
    int m_amount = 5;
    QString m_reason;
    QString m_message;
    QTimer m_dayTurn;
};

} // namespace kivora
