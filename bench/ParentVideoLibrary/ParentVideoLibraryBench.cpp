// The parents' video library, each figure beside its anchor measured in the same run:
// the enciphered import of a local movie (vault file, cover and duration) beside `cp` plus
// `sha256sum` of the same file; opening the library screen with 500 videos beside opening
// it over an empty library (from loading the page to its first frame).
// Usage: bench_parent_video_library [movie seconds, 20]
#include "Kivora/ParentVideoLibrary/VideoFileSealing.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/Kivora/ParentVideoLibrary/ParentVideoLibraryBench.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Kivora_RewardPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ParentVideoLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LibraryMediaPlugin)

using namespace kivora;
using namespace kivora::test;

namespace {

/// A large movie: lossless H.264 of a moving test picture, so that the file is big enough
/// for the throughput to dominate.
bool makeLargeMovie(const QString &path, int seconds)
{
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=1920x1080:rate=25"), QStringLiteral("-t"), QString::number(seconds),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p")},
                     path);
}

/// Seconds that `cp` and then `sha256sum` of the copy take.
double copyAndHashSeconds(const QString &file, const QString &copy)
{
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(QStringLiteral("cp"), {file, copy});
    QProcess hash;
    hash.start(QStringLiteral("sha256sum"), {copy});
    hash.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    QFile::remove(copy);
    return seconds;
}

double importSeconds(const QString &file, const QString &folder, const QByteArray &key)
{
    QElapsedTimer clock;
    clock.start();
    const SealedVideo sealed = sealVideoFile(file, folder, key, CancellationToken());
    const double seconds = clock.nsecsElapsed() / 1e9;
    QFile::remove(QDir(folder).filePath(sealed.media.fileName()));
    return seconds;
}

/// Milliseconds from loading the screen to its first frame, over the owner's library.
double openingMilliseconds(TestLibraryOwner &owner)
{
    MacVideoLibrary::setShared(&owner);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1100, 760);
    view.show();
    QSignalSpy swapped(&view, &QQuickWindow::frameSwapped);
    swapped.wait(5000);
    swapped.clear();
    QElapsedTimer clock;
    clock.start();
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/ParentVideoLibrary/VideoLibraryManagement.qml")));
    swapped.wait(30000);
    const double milliseconds = clock.nsecsElapsed() / 1e6;
    for (const QQmlError &error : view.errors())
        std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    view.setSource(QUrl());
    MacVideoLibrary::setShared(nullptr);
    return milliseconds;
}

void fillLibrary(VideoLibrary &library, int count)
{
    QList<LibraryTag> tags;
    for (int index = 0; index < 8; ++index)
        tags << LibraryTag{QUuid::createUuid(), QStringLiteral("标签%1").arg(index)};
    QList<LibraryVideo> videos;
    for (int index = 0; index < count; ++index) {
        videos << LibraryVideo::make(QUuid::createUuid(), QStringLiteral("视频 %1").arg(index),
                                     {tags.at(index % tags.size()).id},
                                     LibraryWebPage::make(QUrl(QStringLiteral("https://videos.example/%1").arg(index))),
                                     60.0 + index, true);
    }
    library.save(VideoLibrary::Index{tags, videos, {}});
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const int movieSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    TestLibraryOwner owner;
    const QString movie = owner.dir.filePath(QStringLiteral("movie.mp4"));
    if (!makeLargeMovie(movie, movieSeconds)) {
        std::fprintf(stderr, "ffmpeg could not make the movie\n");
        return 1;
    }
    const double megabytes = QFileInfo(movie).size() / 1e6;
    // The first run of each warms the page cache and the decoders.
    copyAndHashSeconds(movie, owner.dir.filePath(QStringLiteral("copy")));
    importSeconds(movie, owner.folder(), owner.key);
    const double anchor = copyAndHashSeconds(movie, owner.dir.filePath(QStringLiteral("copy")));
    const double import = importSeconds(movie, owner.folder(), owner.key);
    std::printf("import of a %.0f MB movie: %.0f MB/s; cp + sha256sum: %.0f MB/s; import at %.0f %% of the anchor (goal >= 60 %%)\n",
                megabytes, megabytes / import, megabytes / anchor, 100.0 * anchor / import);

    TestLibraryOwner empty;
    openingMilliseconds(empty);
    const double emptyOpening = openingMilliseconds(empty);
    TestLibraryOwner full;
    fillLibrary(*full.opened, 500);
    const double fullOpening = openingMilliseconds(full);
    std::printf("opening the screen: %.0f ms with 500 videos, %.0f ms empty; %.0f ms more (goal <= 300 ms)\n",
                fullOpening, emptyOpening, fullOpening - emptyOpening);
    return 0;
}
