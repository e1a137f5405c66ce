// Throughput of a review preview upload (a 64 MiB review copy in 16 MiB parts through the
// cloud stand-in: the part existence checks, a temporary file per part, the saves and the
// manifest), beside copying the same bytes into the cloud folder's assets folder with one
// plain file copy, measured in the same run. The goal: the upload at least half as fast.
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace kivora;
using kivora::test::awaitCloud;

namespace {

// Must stay a multiple of 1 MiB, because writeSource writes whole blocks of that size. The result
// line in main spells out "64 MiB, 4 parts" as fixed text and does not follow this value.
constexpr qint64 previewBytes = 64 * 1024 * 1024;
constexpr int rounds = 5;

// Takes a copy, so sorting leaves the caller's list in round order. An even count gives the upper
// of the two middle values, and an empty list would be read out of range.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Holds only for a run over the whole of previewBytes: 0.5 s gives 64 / 0.5 = 128 MiB/s.
double mebibytesPerSecond(qint64 nanoseconds)
{
    return double(previewBytes) / (1024.0 * 1024.0) / (double(nanoseconds) / 1e9);
}

void writeSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the review copy");
    QByteArray block(1 << 20, '\0');
    for (qint64 round = 0; round * block.size() < previewBytes; ++round) {
        // The round shifts the pattern, so block 0 starts with byte 0, block 1 with 7 and block 2
        // with 14. No two of the 64 blocks are equal.
        for (qsizetype index = 0; index < block.size(); ++index)
            block[index] = char((index * 31 + round * 7) & 0xff);
        file.write(block);
    }
}

/// One plain copy of the source into the assets folder, synced as the store syncs its copies.
qint64 copyIntoAssets(const QString &source, const QString &assets)
{
    QElapsedTimer timer;
    timer.start();
    const QString target = QDir(assets).filePath(QUuid::createUuid().toString(QUuid::Id128));
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        qFatal("cannot copy into the assets folder");
    while (!in.atEnd())
        out.write(in.read(1 << 20));
    // Hands QFile's own buffer to the kernel first, since fdatasync only reaches bytes the kernel
    // already has.
    out.flush();
    ::fdatasync(out.handle());
    out.close();
    // Read before the removal, so deleting the copy is not timed.
    const qint64 elapsed = timer.nsecsElapsed();
    QFile::remove(target);
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the folder outlives the container and the pairing that
    // work inside it.
    QTemporaryDir home;
    // The environment is set before the application and the container exist, so paths derived from
    // it lead into the temporary folder.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    const QString cloud = home.path() + QStringLiteral("/cloud");
    CloudContainer container(cloud, QStringLiteral("_") + QUuid::createUuid().toString(QUuid::Id128));
    UserDefaults defaults(home.path() + QStringLiteral("/defaults.json"));
    FamilyPairing pairing(container, defaults);
    const QUuid family = QUuid::createUuid();
    const QUuid device = QUuid::createUuid();
    const CloudZoneID zone = DeviceZones::activity(device, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
    // The zone is saved before the marker record that lives in it.
    awaitCloud(container.privateDatabase().saveZone(zone));
    CloudRecord marker(QStringLiteral("KVDeviceFamily"), CloudRecordID(QStringLiteral("household"), zone));
    marker.setValue(QStringLiteral("familyID"), uuidText(family));
    awaitCloud(container.privateDatabase().saveRecord(marker));
    // Carries the same family as the marker's familyID, and the zone the marker was saved in.
    const MacActivityBinding binding{family, device, zone, {}, {}};

    const QString source = home.path() + QStringLiteral("/review.mp4");
    writeSource(source);
    const QString assets = cloud + QStringLiteral("/assets");
    // Opening a QFile for writing does not create its folder, and copyIntoAssets aborts if the
    // open fails.
    QDir().mkpath(assets);

    std::vector<double> copies;
    std::vector<double> uploads;
    for (int round = 0; round < rounds; ++round) {
        copies.push_back(mebibytesPerSecond(copyIntoAssets(source, assets)));
        // A fresh version each round, which the removal below uses to find this round's upload.
        const QUuid version = QUuid::createUuid();
        QElapsedTimer timer;
        timer.start();
        awaitCloud(pairing.uploadReviewPreview(source, version, binding));
        uploads.push_back(mebibytesPerSecond(timer.nsecsElapsed()));
        // Runs after the timer was read, so the clean-up does not count towards the upload.
        awaitCloud(pairing.removeReviewPreview(version, zone));
    }
    const double copy = median(copies);
    const double upload = median(uploads);
    std::printf("review preview upload (64 MiB, 4 parts): %.0f MiB/s (median of %d)\n", upload, rounds);
    std::printf("anchor: plain copy into the cloud assets folder: %.0f MiB/s\n", copy);
    // Both are rates, so higher is better: 300 against 500 MiB/s gives 0.60, "met". A missed goal
    // is only printed; the exit code stays 0.
    std::printf("ratio %.2f (goal >= 0.50): %s\n", upload / copy, upload / copy >= 0.5 ? "met" : "missed");
    return 0;
}
