// A second process that downloads one web video into a video cache and is killed at random
// moments by the test: cache_download_child <cache folder> <key hex> <media address>
// <authority PEM> <video id>. Prints "verifying" once the download is complete and "stored"
// once the copy is in the cache.

#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "tests/KivoraCore/VideoCache/CacheTestKit.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>

#include <cstdio>

using namespace kivora;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 6)
        return 2;
    VideoCacheServices services = test::cacheTestServices();
    services.screenFile = nullptr;
    QFile authority(arguments.at(4));
    if (!authority.open(QIODevice::ReadOnly))
        return 3;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({QSslCertificate(authority.readAll())});
    services.limits.tls = tls;
    services.limits.reserveBytes = 0;
    VideoCacheStore cache(arguments.at(1), QByteArray::fromHex(arguments.at(2).toLatin1()), services);
    LibraryVideo video = test::cacheWebVideo(QStringLiteral("kill"), QStringLiteral("https://v.example/kill"), std::nullopt);
    video.id = QUuid::fromString(arguments.at(5));
    bool verifying = false;
    QObject::connect(&cache, &VideoCacheStore::transfersChanged, &app, [&] {
        const std::optional<VideoCacheTransfer> transfer = cache.transferForVideo(video);
        if (transfer && transfer->phase.is(VideoCachePhase::Kind::verifying) && !verifying) {
            verifying = true;
            std::fputs("verifying\n", stdout);
            std::fflush(stdout);
        }
        if (transfer && transfer->phase.is(VideoCachePhase::Kind::failed)) {
            std::fprintf(stdout, "failed %s\n", transfer->phase.message.toUtf8().constData());
            app.exit(1);
        }
        if (!transfer && verifying) {
            std::fputs("stored\n", stdout);
            std::fflush(stdout);
            app.exit(0);
        }
    });
    cache.noteMediaSource(video, QUrl(arguments.at(3)), 0);
    return app.exec();
}
