/*
 * Keeps the chosen entry method as one JSON value in the device keychain, with loading and storing
 * both going through the same account name and the same pair of JSON conversions.
 */
#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"

#include "KivoraCore/Foundation/JsonEnumCase.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Profiles/DeviceSecret.h"

namespace kivora {

namespace {

QString entryMethodAccount()
{
    return QString::fromLatin1(DeviceSecret::Account::parentCenterEntryMethod);
}

} // namespace

ParentEntryMethod ParentEntryMethod::loadStored()
{
    const std::optional<QByteArray> stored = DeviceSecret::load(entryMethodAccount());
    // Only a missing item means the PIN. Bytes that are there but do not decode throw, so a
    // damaged item never turns into the PIN unnoticed.
    return stored ? fromJson(Json::parse(*stored)) : pin();
}

void ParentEntryMethod::store() const
{
    DeviceSecret::store(Json::serialize(toJson()), entryMethodAccount());
}

ParentEntryMethod ParentEntryMethod::fromJson(const QJsonValue &value)
{
    return Json::decodeCase<ParentEntryMethod>(
        value, {
                   {"pin", [](const Json::ObjectReader &) { return pin(); }},
                   {"phone", [](const Json::ObjectReader &p) { return phone(p.required<QUuid>("family")); }},
               });
}

QJsonValue ParentEntryMethod::toJson() const
{
    // The family id alone decides the case: without one the value is written as "pin".
    if (!phoneFamily)
        return Json::encodeCase("pin");
    return Json::encodeCase("phone", Json::ObjectWriter().set("family", *phoneFamily));
}

} // namespace kivora
