// libFuzzer target over the video cache's sealed copy and its frame screening: each input is
// taken as the media of a finished download, sealed into a vault file as the cache seals one
// (a valid seal over whatever bytes the fuzzer made), then given the cover grab with its
// full-length check and the screening with the shipped classifier, both reading the vault
// file as the program does. A failure of either is an answer; a crash, a hang or a sanitizer
// report is a finding.
//
// Built only with clang, in a build folder of its own: AddressSanitizer and libFuzzer's
// coverage over the project's code. FFmpeg, libswscale and OpenCV are the system's and not
// instrumented: a write of theirs past a buffer lands unseen in a red zone, so a finding of
// theirs shows as a crash or a hang only (run the input under valgrind in the plain build).
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
//     -DKIVORA_BUILD_FUZZ=ON -DKIVORA_BUILD_TESTS=OFF -DKIVORA_DEBUG_INFO=OFF
//   cmake --build build-fuzz --target kivora_screening_fuzz
// Run from a folder of its own (crash files land there), seeded with small real videos made
// with ffmpeg, e.g.
//   ffmpeg -f lavfi -i testsrc=size=2x2:rate=5 -t 1 -c:v libvpx seeds/tiny.webm
//   ffmpeg -f lavfi -i testsrc=size=32x32:rate=1 -frames:v 3 -fps_mode passthrough \
//     -vf "setpts='if(eq(N,2),10000000/TB,N/TB)'" -c:v libx264 seeds/long.mkv
// (and a few more formats and codecs: mp4, avi, ogv, flv; two video tracks), then
//   ASAN_OPTIONS=detect_leaks=0 build-fuzz/fuzz/kivora_screening_fuzz corpus seeds \
//     -detect_leaks=0 -max_len=65536 -timeout=60 -rss_limit_mb=4096 -max_total_time=1200
// (Qt, FFmpeg and OpenCV keep allocations for the process's life: no leak checks.)
// One input again (a crash file): build-fuzz/fuzz/kivora_screening_fuzz -detect_leaks=0 crash-<hash>

#include "Kivora/LibraryMedia/FrameScreening.h"
#include "Kivora/LibraryMedia/ScreeningModel.h"
#include "Kivora/LibraryMedia/VaultVideoPreview.h"
#include "KivoraCore/Video/VaultMedia.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

struct ScreeningFuzzPlace {
    QTemporaryDir folder;
    QByteArray key = kivora::Crypto::randomBytes(32);
    QByteArray model = kivora::ScreeningModel::shipped();
};

ScreeningFuzzPlace &fuzzPlace()
{
    static ScreeningFuzzPlace place;
    return place;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Quiet: Qt speaks of every broken input otherwise.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kivora;
    ScreeningFuzzPlace &place = fuzzPlace();
    const QString source = QDir(place.folder.path()).filePath(QStringLiteral("download"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    std::optional<VaultInput> copy;
    try {
        copy = VaultInput{VaultMedia::store(source, place.folder.path(), place.key), place.folder.path(), place.key};
    } catch (const std::exception &) {
    }
    QFile::remove(source);
    if (!copy)
        return 0;
    try {
        vaultVideoPreview(*copy, true);
    } catch (const std::exception &) {
    }
    try {
        FrameScreening::screenFile(*copy, copy->media.id, place.model);
    } catch (const std::exception &) {
    }
    QFile::remove(QDir(copy->folder).filePath(copy->media.fileName()));
    return 0;
}
