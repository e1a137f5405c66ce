#pragma once

#include <QString>
#include <QVariantList>

namespace kivora {

/// The time zones a parent picks the family calendar from, with names a parent can read.
namespace FamilyTimeZoneChoices {

/// One row per time zone of this computer's zone database, ordered by their offset from
/// UTC now, then by title: "id" (the identifier that is stored, "Asia/Shanghai") and
/// "title" ("UTC+08:00 · 中国标准时间 · Asia/Shanghai"). `current` is always among them,
/// also when the database does not know it, so that opening the chooser changes nothing.
QVariantList rows(const QString &current);

/// The readable name of `zone`; the identifier itself when no time zone has it.
QString title(const QString &zone);

} // namespace FamilyTimeZoneChoices

} // namespace kivora
