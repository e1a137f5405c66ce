#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"

#include "KivoraCore/Foundation/JsonEnumCase.h"

namespace kivora {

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
    if (!phoneFamily)
        return Json::encodeCase("pin");
    return Json::encodeCase("phone", Json::ObjectWriter().set("family", *phoneFamily));
}

} // namespace kivora
