#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kivora {

/// For the web views of allowed video sites (QML singleton `WebPageLanguage`): the
/// language those sites are asked for, as the request header that the view's profile
/// sends and as the page script that answers the page's own language queries and
/// scripted requests.
class WebPageLanguage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString acceptLanguage READ acceptLanguage CONSTANT)
    Q_PROPERTY(QString script READ script CONSTANT)

public:
    using QObject::QObject;

    QString acceptLanguage() const;
    /// Injected at document start into every frame, in the page's own world.
    QString script() const;
};

} // namespace kivora
