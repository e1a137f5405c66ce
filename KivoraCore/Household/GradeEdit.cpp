/*
 * Converts a grade edit to and from a JSON object.
 */
#include "KivoraCore/Household/GradeEdit.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

GradeEdit GradeEdit::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Filled by position, grade before revision; both are qint64, so swapping them would still
    // compile.
    return {json.required<qint64>("grade"), json.required<qint64>("revision")};
}

QJsonValue GradeEdit::toJson() const
{
    return Json::ObjectWriter().set("grade", grade).set("revision", revision).object();
}

} // namespace kivora
