#pragma once

#include <QByteArray>
#include <QObject>

#include <optional>

namespace kivora {

/// One running icon download of a host, awaited by everyone who asks for that host meanwhile.
class WebsiteIconDownload : public QObject {
    Q_OBJECT

public:
    bool finished = false;
    std::optional<QByteArray> result;

signals:
    void done();
};

} // namespace kivora
