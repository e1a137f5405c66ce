#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>

namespace kivora {

/// The computer's side of the family connection: the periodic sync pass with the
/// household, re-binding the local profiles after an account change, and accepting a
/// family share. Each operation keeps its own errors. This build has no family cloud
/// connection yet, so a pass finds nothing to do. GUI thread.
class MacPairing : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    static MacPairing &shared();

    explicit MacPairing(QObject *parent = nullptr);

    /// True while a sync pass runs.
    bool refreshing() const { return m_refreshing; }

    /// One sync pass with the household.
    QCoro::Task<> refresh();
    /// Re-binds the local profiles after the cloud account changed.
    void rebindProfiles();
    /// Accepts the family share that `metadata` describes.
    QCoro::Task<> acceptShare(QJsonObject metadata);

signals:
    void refreshingChanged();

private:
    void setRefreshing(bool refreshing);

    bool m_refreshing = false;
};

} // namespace kivora
