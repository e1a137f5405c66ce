// One computer of a move between two test desktops, in a process of its own on that
// desktop's session bus and keyring (the test process enters neither desktop):
//   migration_computer prepare <parent PIN> <child> <megabytes>
//     a computer a parent set up: the parent PIN, the child's profile with a signed reward
//     in its wallet ledger, and a large file of <megabytes> MiB among the child's files;
//   migration_computer check <parent PIN> <child>
//     exits 0 when this computer holds that parent PIN and that child, whose wallet ledger
//     verifies with this computer's ledger key and holds the reward; else says what fails.

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <exception>

using namespace kivora;

namespace {

const QString rewardNote = QStringLiteral("按时完成作业");
constexpr qint64 rewardTickets = 30;

ChildProfiles computerProfiles()
{
    return ChildProfiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
}

void writeLargeFile(const QString &path, qint64 megabytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray block(1 << 20, '\0');
    for (qint64 index = 0; index < megabytes; ++index) {
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char((i * 7 + index * 13) % 251);
        if (file.write(block) != block.size())
            throw std::runtime_error(file.errorString().toStdString());
    }
}

int prepare(const QString &parentPIN, const QString &childName, qint64 megabytes)
{
    LocalPIN record = LocalPIN::load();
    record.setVerifier(PINVerifier::make(parentPIN), std::nullopt);
    record.save();
    ChildProfiles profiles = computerProfiles();
    const ChildProfile child = profiles.create(childName);
    profiles.store(child.id)->localAdjustment(rewardTickets, rewardNote, QUuid::createUuid(), Date::now());
    writeLargeFile(AppPaths::dataRoot() + QStringLiteral("/Files/family-album.bin"), megabytes);
    return 0;
}

int check(const QString &parentPIN, const QString &childName)
{
    QTextStream err(stderr);
    const LocalPIN record = LocalPIN::load();
    if (!record.verifier || !record.verifier->matches(parentPIN)) {
        err << "the parent PIN is not the old computer's\n";
        return 1;
    }
    ChildProfiles profiles = computerProfiles();
    const auto child = std::find_if(profiles.profiles().cbegin(), profiles.profiles().cend(),
                                    [&](const ChildProfile &profile) { return profile.name == childName; });
    if (child == profiles.profiles().cend()) {
        err << "no profile of " << childName << "\n";
        return 1;
    }
    // Opening the store verifies the whole ledger with this computer's ledger key.
    const std::shared_ptr<TrainingStore> store = profiles.store(child->id);
    if (!store->isLocalWalletIntact()) {
        err << "the wallet ledger does not verify\n";
        return 1;
    }
    const QList<WalletEvent> events = store->walletEvents(std::nullopt).result();
    // A parent's adjustment on this computer is booked with its reason after the ledger's prefix.
    const auto isReward = [](const WalletEvent &event) {
        return event.note.endsWith(rewardNote) && event.stars == rewardTickets;
    };
    if (std::none_of(events.cbegin(), events.cend(), isReward)) {
        err << "the reward is not in the wallet ledger\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    try {
        if (arguments.size() == 5 && arguments.at(1) == QLatin1String("prepare"))
            return prepare(arguments.at(2), arguments.at(3), arguments.at(4).toLongLong());
        if (arguments.size() == 4 && arguments.at(1) == QLatin1String("check"))
            return check(arguments.at(2), arguments.at(3));
    } catch (const std::exception &failure) {
        QTextStream(stderr) << arguments.value(1) << " failed: " << failure.what() << "\n";
        return 1;
    }
    QTextStream(stderr) << "usage: migration_computer prepare <parent PIN> <child> <megabytes> | check <parent PIN> <child>\n";
    return 2;
}
