#pragma once

#include "KivoraCore/Video/VideoTagFilter.h"

#include <QObject>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The kinds of the library views' tag filter under names QML can compare against
/// (`VideoTagFilterKind.Tag`), each with the value of the filter's kind of the same name.
/// A filter travels between the page's state and its pickers as a map whose "kind" is the
/// kind's name, `{ kind: "all" | "untagged" | "tag", … }`: `of` reads the kind of such a
/// map and `mapOf` makes the map of a kind, to which a tag filter adds its tag.
class VideoTagFilterKind : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Kind { All, Untagged, Tag };
    Q_ENUM(Kind)

    explicit VideoTagFilterKind(QObject *parent = nullptr);

    template <class Id>
    static Kind kindOf(const VideoTagFilter<Id> &filter)
    {
        return Kind(int(filter.kind));
    }
    /// The kind a filter map names; `All` for a map that names none.
    Q_INVOKABLE static kivora::VideoTagFilterKind::Kind of(const QVariantMap &filter);
    /// `{ kind: <the name of kind> }`.
    Q_INVOKABLE static QVariantMap mapOf(kivora::VideoTagFilterKind::Kind kind);
};

} // namespace kivora
