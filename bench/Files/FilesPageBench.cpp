// Opening a child's files page with 1,000 study files beside one with 10: the service reads
// the shelves' indexes, the page's model lists, sorts and filters the files and makes the
// first screen of cards (30), in one run. Goal: at most 300 ms more for 1,000 files.
#include "Kivora/Files/ChildFilesModel.h"

#include "KivoraPlatform/Crypto/Crypto.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kivora;

namespace {

constexpr int pageRounds = 5;

/// Seconds to open the page of a child whose family shelf lists `count` files.
double openFilesPage(int count)
{
    QTemporaryDir library;
    ChildProfile child = ChildProfile::make(QUuid::createUuid(), QStringLiteral("小明"));
    child.family = QUuid::createUuid();
    child.child = QUuid::createUuid();
    MacFiles::Services services;
    services.storedProfiles = [child]() -> std::optional<QList<ChildProfile>> { return QList<ChildProfile>{child}; };
    services.libraryRoot = library.path();
    MacFiles files(services);
    FileIndex index;
    for (int i = 0; i < count; ++i) {
        const StudyFile file{QUuid::createUuid(), QStringLiteral("第%1课讲义.pdf").arg(i), QStringLiteral("com.adobe.pdf"),
                             1'000'000 + i, Crypto::randomBytes(32), Date(1000.0 + i), {QStringLiteral("语文")}};
        index.items.insert(file.id, file);
    }
    files.familyShelf(child)->saveIndex(index);

    std::vector<double> times;
    for (int round = 0; round < pageRounds; ++round) {
        MacFiles fresh(services);
        QElapsedTimer timer;
        timer.start();
        ChildFilesModel model({&fresh, [child](const QUuid &) { return std::optional(child); }, nullptr}, nullptr);
        model.setProfileId(child.id.toString());
        for (int row = 0; row < std::min(30, model.rowCount()); ++row) {
            for (const int role : model.roleNames().keys())
                (void)model.data(model.index(row), role);
        }
        (void)model.availableTags();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const double few = openFilesPage(10);
    const double many = openFilesPage(1000);
    std::printf("%-44s %8.1f ms  anchor %8.1f ms  more %.1f ms  (goal <= 300 ms more)\n",
                "files page with 1,000 files vs 10", many, few, many - few);
    return 0;
}
