/*
 * Feeds a record's opening form and bytes into a running HMAC, whose code write stores.
 */
#include "KivoraCore/Wallet/GrowingRecordSeal.h"

#include "KivoraCore/Wallet/RecordSeal.h"

namespace kivora {

GrowingRecordSeal::GrowingRecordSeal(const QByteArray &key, QLatin1String store, const QString &id,
                                     const QByteArray &bytes, Database &database)
    : m_store(store)
    , m_id(id)
    , m_code(key)
{
    // Must go in before the bytes: the code depends on the order of its input.
    m_code.append(RecordSeal::formStart(store, id, database));
    m_code.append(bytes);
}

void GrowingRecordSeal::write(Database &database) const
{
    RecordSeal::writeSignature(m_store, m_id, m_code.code(), database);
}

} // namespace kivora
