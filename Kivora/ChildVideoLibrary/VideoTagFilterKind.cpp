#include "Kivora/ChildVideoLibrary/VideoTagFilterKind.h"

#include "KivoraCore/Foundation/EnumKeyName.h"

#include <QUuid>

namespace kivora {

// Each name has the value of the filter's kind of the same name, whatever the filter's ids.
template <class Id>
constexpr bool kindsAgree()
{
    using Filter = VideoTagFilter<Id>;
    return int(VideoTagFilterKind::All) == int(Filter::Kind::all)
           && int(VideoTagFilterKind::Untagged) == int(Filter::Kind::untagged)
           && int(VideoTagFilterKind::Tag) == int(Filter::Kind::tag);
}
static_assert(kindsAgree<QString>());
static_assert(kindsAgree<QUuid>());

VideoTagFilterKind::VideoTagFilterKind(QObject *parent) : QObject(parent) {}

VideoTagFilterKind::Kind VideoTagFilterKind::of(const QVariantMap &filter)
{
    return enumOfKeyName<Kind>(filter.value(QStringLiteral("kind")).toString()).value_or(All);
}

QVariantMap VideoTagFilterKind::mapOf(Kind kind)
{
    return {{QStringLiteral("kind"), enumKeyName(kind)}};
}

} // namespace kivora
