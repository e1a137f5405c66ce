#pragma once

#include "KivoraCore/FamilyCloud/PINBinding.h"
#include "KivoraCore/FamilyCloud/PairedMacEndpoint.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QObject>

#include <memory>
#include <optional>

namespace kivora {

class CloudContainer;
class FamilyPINStore;
class FamilyPairing;
class UserDefaults;

/// The computer's side of the family connection: the periodic sync pass with the
/// household, re-binding the local profiles after an account change, and accepting a
/// family share. Each operation keeps its own errors. The sync pass does not read the
/// household yet; the pairing's endpoint is read from the cloud. GUI thread.
class MacPairing : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool changingPIN READ changingPIN NOTIFY changingPINChanged)
    Q_PROPERTY(QString pinProblem READ pinProblemText NOTIFY pinProblemChanged)

public:
    static MacPairing &shared();

    static inline const QString notPairedText =
        QStringLiteral("请先在家长管理的「连接家人」中将这台电脑与家长 iPhone 配对。");

    /// The user-defaults key of the installation identifier.
    static inline const QString installationKey = QStringLiteral("familyPairingInstallation");

    /// What the model works with. Null members mean the program's shared ones.
    struct Services {
        UserDefaults *defaults = nullptr;
        /// The cloud container of the family side; made from the settings when none.
        CloudContainer *container = nullptr;
    };

    /// Reads (or makes) the installation identifier and stores it again.
    explicit MacPairing(Services services, QObject *parent = nullptr);
    /// The program's shared services.
    explicit MacPairing(QObject *parent = nullptr);
    ~MacPairing() override;

    /// The FamilyPairing of every cloud call of the pairing, made on first use.
    FamilyPairing &service();
    const QString &installation() const { return m_installation; }

    /// True while a sync pass runs.
    bool refreshing() const { return m_refreshing; }

    /// One sync pass with the household.
    QCoro::Task<> refresh();
    /// Re-binds the local profiles after the cloud account changed.
    void rebindProfiles();
    /// Accepts the family share that `metadata` describes.
    QCoro::Task<> acceptShare(QJsonObject metadata);

    /// A parent PIN change is running: the sync pass leaves the parent PIN record alone.
    bool changingPIN() const { return m_changingPIN; }
    void setChangingPIN(bool changing);
    /// Counts changes that make a parent PIN write begun earlier stale: a starting PIN
    /// change, a change of the cloud account. Never decreases.
    int pinEpoch() const { return m_pinEpoch; }
    int advancePINEpoch();

    /// This computer's endpoint in the household. PairingFailure `notPairedText` when the
    /// computer is not paired; transport errors pass through.
    virtual QCoro::Task<PairedMacEndpoint> pairedEndpoint();

    /// Why the family's PIN could not be applied in the last sync pass; absent once it
    /// applied again.
    const std::optional<QString> &pinProblem() const { return m_pinProblem; }
    QString pinProblemText() const { return m_pinProblem.value_or(QString()); }
    void setPINProblem(const std::optional<QString> &problem);

    /// The family admin PIN record that applies, while the pairing knows it.
    const std::optional<PINBinding> &pinBinding() const { return m_pinBinding; }
    void setPINBinding(const std::optional<PINBinding> &binding) { m_pinBinding = binding; }
    /// The store of the family admin PIN (not owned); none without a family connection.
    FamilyPINStore *familyPINs() const { return m_familyPINs; }
    void setFamilyPINs(FamilyPINStore *store) { m_familyPINs = store; }

signals:
    void refreshingChanged();
    void changingPINChanged();
    void pinProblemChanged();

private:
    void setRefreshing(bool refreshing);
    UserDefaults &defaults() const;

    Services m_services;
    std::unique_ptr<CloudContainer> m_ownContainer;
    std::unique_ptr<FamilyPairing> m_service;
    QString m_installation;
    bool m_refreshing = false;
    bool m_changingPIN = false;
    int m_pinEpoch = 0;
    std::optional<PINBinding> m_pinBinding;
    std::optional<QString> m_pinProblem;
    FamilyPINStore *m_familyPINs = nullptr;
};

} // namespace kivora
