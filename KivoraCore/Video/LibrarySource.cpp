/*
 * Translates a library source to and from JSON, with the variant's alternative chosen by the case
 * name. The names "file" and "web" and the key "_0" must match in both directions, or stored
 * sources can no longer be read.
 */
#include "KivoraCore/Video/LibrarySource.h"

#include "KivoraCore/Foundation/JsonEnumCase.h"

namespace kivora {

LibrarySource JsonCoding<LibrarySource>::decode(const QJsonValue &json, const JsonPath &path)
{
    return Json::decodeCase<LibrarySource>(
        json,
        {{"file", [](const Json::ObjectReader &p) { return LibrarySource(p.required<VaultMedia>("_0")); }},
         {"web", [](const Json::ObjectReader &p) { return LibrarySource(p.required<LibraryWebPage>("_0")); }}},
        path);
}

QJsonValue JsonCoding<LibrarySource>::encode(const LibrarySource &source)
{
    if (const VaultMedia *media = std::get_if<VaultMedia>(&source))
        return Json::encodeCase(u"file", Json::ObjectWriter().set("_0", *media));
    // The variant has two alternatives, so a source that is not a vault file holds a web page
    // here.
    return Json::encodeCase(u"web", Json::ObjectWriter().set("_0", std::get<LibraryWebPage>(source)));
}

} // namespace kivora
