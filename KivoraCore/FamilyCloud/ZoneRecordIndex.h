#pragma once

#include "KivoraPlatform/Cloud/CloudDatabase.h"
#include "KivoraPlatform/Cloud/CloudRecordID.h"

#include <QCoroTask>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace kivora {

class UserDefaults;

/// The outcome of one index refresh, shared by every caller that arrived while it ran.
class ZoneIndexRefresh : public QObject {
    Q_OBJECT

public:
    QList<CloudRecordID> ids;
    std::exception_ptr failure;

signals:
    void finished();
};

/// The names of every record of one type in one zone, learnt from the zone's change feed.
///
/// Its checkpoint (the last change token and the names) is kept in the settings under `key`,
/// so a new start continues where the last one stopped; settings that do not hold a
/// checkpoint start it empty. One refresh runs at a time: callers arriving meanwhile share
/// its outcome. Lives on the thread of its FamilyPairing.
class ZoneRecordIndex {
public:
    ZoneRecordIndex(CloudDatabase database, CloudZoneID zone, QString type, QString key, UserDefaults &defaults);

    /// Brings the index up to date and gives the ids of every indexed record, sorted by name
    /// (Unicode scalar order). Cloud errors pass through; an expired change token empties the
    /// checkpoint and reads the zone again from the start, once per refresh.
    QCoro::Task<QList<CloudRecordID>> recordIDs();

private:
    struct Checkpoint {
        QByteArray token;
        QSet<QString> names;
    };

    QCoro::Task<QList<CloudRecordID>> refresh();
    /// Applies one answer to a copy of the checkpoint, saves it, then keeps it.
    void takeAnswer(const CloudZoneChanges &changes);
    void saveCheckpoint(const Checkpoint &checkpoint);
    static std::optional<Checkpoint> readCheckpoint(const QByteArray &stored);
    QList<CloudRecordID> sortedIDs() const;

    CloudDatabase m_database;
    CloudZoneID m_zone;
    QString m_type;
    QString m_key;
    UserDefaults &m_defaults;
    Checkpoint m_checkpoint;
    std::shared_ptr<ZoneIndexRefresh> m_running;
};

} // namespace kivora
