/*
 * Reads the two typed members out of a session object and keeps the whole object beside them, so
 * other members survive.
 */
#include "KivoraCore/Training/HistoryReadingSession.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"

namespace kivora {

HistoryReadingSession HistoryReadingSession::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<Date>("updatedAt"), json.object()};
}

} // namespace kivora
