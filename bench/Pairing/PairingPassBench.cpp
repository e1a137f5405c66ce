// One sync pass of a computer in a household of 3 computers: its wall time and the CPU time
// it takes on the GUI thread, beside the anchor measured in the same run: one cloud fetch of
// the records the pass reads (the computer's control zone, fetched whole). The goal: the GUI
// thread is busy for a small part of the pass whatever the number of children (the cloud
// store works on its own thread), so the window keeps drawing while a pass runs.
//
// Without arguments the bench measures a measured computer with 2 children and one with 8
// (the other two computers have 2 each), each in a process of its own ("--children N").
//
// The parents' side runs in this process under an account of its own, on the same cloud
// folder (the stand-in allows several accounts per process). The measured computer has a
// real profile store in a private data folder.
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "Kivora/Pairing/MacPairing.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/Directory.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/AppendOnlyFlags.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

using namespace kivora;
using kivora::test::awaitCloud;

namespace {

constexpr int computers = 3;
constexpr int childrenOnOtherComputers = 2;
constexpr int measuredPasses = 10;
const QList<int> measuredHouseholds{2, 8};

int childrenOn(int computer, int measuredChildren)
{
    return computer == 0 ? measuredChildren : childrenOnOtherComputers;
}

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Figures {
    double wall = 0;
    double gui = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// A computer of the household: its account and installation.
struct Computer {
    std::unique_ptr<CloudContainer> container;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<FamilyPairing> pairing;
    QUuid installation = QUuid::createUuid();
};

/// The parents make the household, add the computers and children, place `measuredChildren`
/// children on the measured computer and two on each other one, and make every device zone
/// and share; each computer accepts its own.
void buildHousehold(const QString &cloud, const QString &folder, std::vector<Computer> &family, const QUuid &measured,
                    int measuredChildren)
{
    CloudContainer parentsContainer(cloud, QStringLiteral("_") + QUuid::createUuid().toString(QUuid::Id128));
    UserDefaults parentsDefaults(folder + QStringLiteral("/parents.json"));
    FamilyPairing parents(parentsContainer, parentsDefaults);
    const CloudZoneID zone(QStringLiteral("KivoraParents"));
    awaitCloud(parentsContainer.privateDatabase().saveZone(zone));
    CloudRecord record(QStringLiteral("KVHousehold"), CloudRecordID(QStringLiteral("household"), zone));
    setRecordPayload(record, Directory{QUuid::createUuid(), QStringLiteral("我们家"), {}}.toJson());
    awaitCloud(parents.saveRecord(record));
    const auto household = [&parents] { return *awaitCloud(parents.household()); };

    for (int index = 0; index < computers; ++index) {
        Computer &computer = family[std::size_t(index)];
        if (index == 0)
            computer.installation = measured;
        const QString code = awaitCloud(computer.pairing->deviceCode(computer.installation));
        awaitCloud(parents.addMac(code, QStringLiteral("电脑 %1").arg(index + 1), household()));
    }
    std::vector<QUuid> placements;
    for (int index = 0; index < computers; ++index)
        placements.insert(placements.end(), std::size_t(childrenOn(index, measuredChildren)),
                          family[std::size_t(index)].installation);
    for (std::size_t index = 0; index < placements.size(); ++index)
        awaitCloud(parents.addChild(QStringLiteral("孩子 %1").arg(index + 1), household()));
    const Household built = household();
    for (qsizetype index = 0; index < built.children.size(); ++index) {
        const QUuid device = placements[std::size_t(index)];
        awaitCloud(parents.editChild(built.children[index], household(), ChildEdit::assign(device)));
    }
    awaitCloud(parents.maintainDevices(household(), std::nullopt));
    for (const HouseholdDevice &device : household().devices) {
        for (const Computer &computer : family) {
            if (computer.installation != device.id)
                continue;
            for (const QString &link : device.links)
                awaitCloud(computer.pairing->acceptHouseholdInvitation(QUrl(link), false, computer.installation));
        }
    }
    awaitCloud(parents.maintainDevices(household(), std::nullopt));
}

/// Runs this bench once per household size, each in a process of its own (the stores and
/// the process-wide settings of one household never meet the other's).
int measureEveryHousehold(const QString &program)
{
    for (const int children : measuredHouseholds) {
        const int code = QProcess::execute(program, {QStringLiteral("--children"), QString::number(children)});
        if (code != 0)
            return code < 0 ? 1 : code; // -1 crashed, -2 did not start
    }
    return 0;
}

/// The number after "--children", or none when the bench is to run every household size.
std::optional<int> measuredChildrenArgument(int argc, char **argv)
{
    for (int index = 1; index + 1 < argc; ++index) {
        if (QByteArray(argv[index]) == "--children") {
            bool valid = false;
            const int children = QByteArray(argv[index + 1]).toInt(&valid);
            if (valid && children > 0)
                return children;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<int> measuredChildren = measuredChildrenArgument(argc, argv);
    if (!measuredChildren) {
        QCoreApplication launcher(argc, argv);
        return measureEveryHousehold(QCoreApplication::applicationFilePath());
    }
    QTemporaryDir home;
    // The journal gets the append-only attribute where the process may set it (as root):
    // it is cleared last, so the folder can be removed.
    const auto clearJournalFlags = qScopeGuard([&home] { test::clearAppendOnlyFlags(home.path()); });
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    const QString cloud = home.path() + QStringLiteral("/cloud");
    std::vector<Computer> family(computers);
    for (int index = 0; index < computers; ++index) {
        Computer &computer = family[std::size_t(index)];
        const QString account = QStringLiteral("_") + QUuid::createUuid().toString(QUuid::Id128);
        computer.container = std::make_unique<CloudContainer>(cloud, account);
        computer.defaults = std::make_unique<UserDefaults>(home.path() + QStringLiteral("/computer-%1.json").arg(index));
        computer.pairing = std::make_unique<FamilyPairing>(*computer.container, *computer.defaults);
    }

    ChildSession session(false);
    MacActivityLog journal(*family[0].defaults);
    DeviceHealth::Sources quiet;
    quiet.administrator = [] { return std::optional<bool>(false); };
    quiet.loginItemEnabled = [] { return true; };
    quiet.operatingSystem = [] { return QStringLiteral("Debian 12"); };
    quiet.playback = [] { return DeviceHealth::Playback(); };
    quiet.libraryAvailable = [] { return false; };
    DeviceHealth health(*family[0].defaults, journal, home.path() + QStringLiteral("/running"), quiet);
    JunqiHosts boardHosts;
    MacPairing::Services services;
    services.defaults = family[0].defaults.get();
    services.container = family[0].container.get();
    services.session = &session;
    services.journal = &journal;
    services.health = &health;
    services.boardHosts = &boardHosts;
    MacPairing pairing(services);

    buildHousehold(cloud, home.path(), family, QUuid::fromString(pairing.installation()), *measuredChildren);

    std::vector<double> walls;
    std::vector<double> guis;
    Figures first;
    for (int pass = 0; pass <= measuredPasses; ++pass) {
        QElapsedTimer timer;
        const double cpu = threadCpuMilliseconds();
        timer.start();
        awaitCloud(pairing.refresh());
        const Figures figures{double(timer.nsecsElapsed()) / 1e6, threadCpuMilliseconds() - cpu};
        if (pass == 0) {
            first = figures;
            continue;
        }
        walls.push_back(figures.wall);
        guis.push_back(figures.gui);
    }
    const QString message = pairing.assignmentMessageText();

    // The anchor: one fetch of the computer's control zone, whole.
    std::vector<double> fetches;
    int records = 0;
    const QList<CloudZoneID> zones = awaitCloud(family[0].container->sharedDatabase().fetchAllZones());
    for (int round = 0; round < measuredPasses; ++round) {
        for (const CloudZoneID &zone : zones) {
            if (!zone.zoneName.startsWith(QStringLiteral("KVControl-")))
                continue;
            QElapsedTimer timer;
            timer.start();
            const CloudZoneChanges changes = awaitCloud(family[0].container->sharedDatabase().fetchZoneChanges(zone, {}));
            fetches.push_back(double(timer.nsecsElapsed()) / 1e6);
            records = int(changes.modifications.results.size());
        }
    }

    std::printf("household: %d computers, %d children (%d on the measured computer)\n", computers,
                *measuredChildren + (computers - 1) * childrenOnOtherComputers, *measuredChildren);
    std::printf("last pass line: %s\n", qPrintable(message));
    std::printf("first pass (links the children): wall %.1f ms, GUI thread %.1f ms\n", first.wall, first.gui);
    std::printf("sync pass, median of %d:          wall %.1f ms, GUI thread %.1f ms\n", measuredPasses, median(walls),
                median(guis));
    std::printf("anchor: one fetch of the control zone (%d records), median: %.1f ms\n", records,
                fetches.empty() ? 0.0 : median(fetches));
    return 0;
}
