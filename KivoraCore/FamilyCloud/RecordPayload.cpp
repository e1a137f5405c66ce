#include "KivoraCore/FamilyCloud/RecordPayload.h"

#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"

#include <QFile>

namespace kivora {

void setRecordPayload(CloudRecord &record, const QJsonValue &value)
{
    record.setValue(QStringLiteral("payload"), Json::serialize(value));
}

QJsonValue recordPayloadJson(const CloudRecord &record)
{
    if (const auto inlineBytes = record.valueAs<QByteArray>(QStringLiteral("payload")))
        return Json::parse(*inlineBytes);
    if (const auto asset = record.valueAs<CloudAsset>(QStringLiteral("largePayload"))) {
        QFile file(asset->filePath);
        if (file.open(QIODevice::ReadOnly))
            return Json::parse(file.readAll());
    }
    throw PairingFailure(QStringLiteral("家庭记录不完整。"));
}

} // namespace kivora
