/*
 * Converts the library access payload to and from a JSON object, nesting the recipient in its own
 * JSON form and letting the second parent be absent.
 */
#include "KivoraCore/Files/LibraryAccess.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

LibraryAccess LibraryAccess::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<FileRecipient>("recipient"), json.optional<QString>("secondParent")};
}

QJsonValue LibraryAccess::toJson() const
{
    return Json::ObjectWriter().set("recipient", recipient).setOptional("secondParent", secondParent).object();
}

} // namespace kivora
