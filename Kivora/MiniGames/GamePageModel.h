#pragma once

#include "KivoraCore/Session/FamilyLink.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Trainer/TrainerStoreLink.h"
#include "KivoraCore/Wallet/GameRewardResult.h"

#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <exception>
#include <optional>

namespace kivora {

class TrainingStore;

/// What every single-player game page shares: the child's training database (taken from
/// the learning window's model), whether the page's tab is the selected one, the text of
/// the last failure, the prize on offer and its refresh every 30 s while the page is
/// active and after every family sync pass. Subclasses load their game when the page
/// becomes active. GUI thread.
class GamePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("base of the game page models")
    Q_PROPERTY(kivora::Trainer *trainer READ trainer WRITE setTrainer NOTIFY trainerChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY quoteChanged)
    Q_PROPERTY(QVariantMap quote READ quoteValue NOTIFY quoteChanged)

public:
    /// Milliseconds between two reads of the offer while the page is active.
    static constexpr int quoteRefreshMilliseconds = 30000;

    /// A page that reads its offer again after each family sync pass of `familyLink`.
    explicit GamePageModel(QObject *parent = nullptr, FamilyLink &familyLink = FamilyLink::shared());

    Trainer *trainer() const { return m_storeLink.trainer(); }
    void setTrainer(Trainer *trainer);
    /// The database the page works on; tests set it directly. Not owned.
    TrainingStore *store() const { return m_storeLink.store(); }
    void setStore(TrainingStore *store) { m_storeLink.setStore(store); }

    bool active() const { return m_active; }
    void setActive(bool active);

    const std::optional<QString> &problem() const { return m_problem; }
    QString problemText() const { return m_problem.value_or(QString()); }
    const std::optional<GameRewardResult> &quote() const { return m_quote; }
    /// An offer is read and worth a line (see isWorthOffering).
    bool hasQuote() const;
    QVariantMap quoteValue() const;

    /// The text a failed store call shows: the sentence of a Kivora error, the description
    /// of a decoding or database error. The vocabulary page shows its failures the same way.
    static QString failureText(const std::exception_ptr &failure);

    /// Reads the offer again (what each game offers is its own).
    Q_INVOKABLE virtual void refreshQuote() = 0;

signals:
    void trainerChanged();
    void activeChanged();
    void problemChanged();
    void quoteChanged();
    /// A store call returned a game that has just been won: the learning window re-reads
    /// the wallet.
    void walletRefreshRequested();
    /// The board should take the keyboard focus.
    void focusBoardRequested();

protected:
    /// Runs when the page becomes active (load the game) and on every 30-second tick.
    virtual void activated() = 0;
    virtual void periodicRefresh() { refreshQuote(); }
    /// Runs when the page stops being the selected one.
    virtual void deactivated() {}

    void setProblem(const std::optional<QString> &problem);
    void setQuote(const std::optional<GameRewardResult> &quote);
    /// Runs `fn` against the store; on failure sets the problem and returns false.
    template <class Fn>
    bool attempt(Fn &&fn)
    {
        TrainingStore *database = store();
        if (!database) {
            setProblem(noStoreText());
            return false;
        }
        try {
            fn(*database);
            return true;
        } catch (...) {
            showFailure(std::current_exception());
            return false;
        }
    }

private:
    static QString noStoreText();
    /// Shows the failure as the problem; after a damaged save was set aside, the game is
    /// loaded afresh first, so the child plays on under the sentence that says so.
    void showFailure(const std::exception_ptr &failure);

    // An active page loads once the database is there.
    TrainerStoreLink m_storeLink{this, [this] {
                                     if (m_active)
                                         activated();
                                 }};
    bool m_active = false;
    bool m_reloadingSetAside = false;
    std::optional<QString> m_problem;
    std::optional<GameRewardResult> m_quote;
    QTimer m_quoteTimer;
};

} // namespace kivora
