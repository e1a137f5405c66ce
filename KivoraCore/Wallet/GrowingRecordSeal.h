#pragma once

#include "KivoraPlatform/Crypto/HmacSha256Stream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>
#include <QString>

namespace kivora {

class Database;

/// The seal of a record that only grows by bytes added at its end, made in steps: it keeps
/// the running code of the record's seal so far, so sealing what the record gained costs
/// those bytes, not the whole record again. What it writes is exactly what RecordSeal::seal
/// writes for the whole record, so a record sealed in steps is vouched for when checked from
/// scratch (RecordSeal::vouchesFor).
class GrowingRecordSeal {
public:
    /// The seal of record `id` of `store` holding `bytes` so far, under the ledger key `key`
    /// that the store's connections sign with.
    GrowingRecordSeal(const QByteArray &key, QLatin1String store, const QString &id, const QByteArray &bytes,
                      Database &database);

    /// The record gained `bytes` at its end.
    void append(QByteArrayView bytes) { m_code.append(bytes); }
    /// Inside a write transaction: stores the seal of the record as it is now.
    void write(Database &database) const;

private:
    QLatin1String m_store;
    QString m_id;
    Crypto::HmacSha256Stream m_code;
};

} // namespace kivora
