#pragma once

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <QAnyStringView>
#include <QJsonObject>
#include <QUtf8StringView>

#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace kivora::Json {

/// One case of an enum with payload: its name in JSON and how its payload object becomes
/// the value. Positional payload members are "_0", "_1"...; named ones use their labels.
template <class T>
struct Case {
    std::string_view name;
    std::function<T(const ObjectReader &payload)> decode;
};

namespace detail {

/// The index in `names` of the one case `json` holds, and that case's payload.
std::pair<qsizetype, QJsonValue> readCase(const QJsonValue &json, const std::vector<std::string_view> &names,
                                          const JsonPath &path);

} // namespace detail

/// Reads an enum with payload written as `{"caseName":{"_0":value}}` (`{"caseName":{}}`
/// without payload):
///
///   return Json::decodeCase<Action>(value, {
///       {"open", [](const Json::ObjectReader &p) { return Action::open(p.required<QString>("_0")); }},
///       {"close", [](const Json::ObjectReader &) { return Action::close(); }},
///   });
///
/// Keys that name none of `cases` are ignored like any unknown key; unless exactly one
/// case remains it throws "Invalid number of keys found, expected one.".
template <class T>
T decodeCase(const QJsonValue &json, std::initializer_list<Case<T>> cases, const JsonPath &path = {})
{
    std::vector<std::string_view> names;
    for (const Case<T> &c : cases)
        names.push_back(c.name);
    const auto [index, payload] = detail::readCase(json, names, path);
    const Case<T> &found = cases.begin()[index];
    const JsonPath payloadPath = path.key(QUtf8StringView(found.name.data(), qsizetype(found.name.size())));
    return found.decode(ObjectReader(payload, payloadPath));
}

/// Writes one case of an enum with payload: `{"caseName": payload}`.
QJsonObject encodeCase(QAnyStringView caseName, const ObjectWriter &payload = ObjectWriter());

} // namespace kivora::Json
