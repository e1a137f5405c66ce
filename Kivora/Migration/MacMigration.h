#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Migration/MigrationJob.h"
#include "KivoraCore/Migration/MigrationManifest.h"
#include "KivoraCore/Migration/MigrationRequest.h"
#include "KivoraCore/Migration/MigrationSettings.h"
#include "KivoraCore/Migration/MigrationThroughput.h"
#include "Kivora/Migration/InputIdle.h"
#include "Kivora/Migration/MigrationIdleLock.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QPointer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class FileLock;
class MacPairing;
class UserDefaults;

namespace MigrationLAN {
class Server;
}

/// The one owner of a move of this computer's data to another computer, on either side:
/// the job ("session.plist" in the work folder "Kivora-Migration" beside the data folder),
/// the snapshot manifest, the old computer's server and the one background task. Its
/// creation decides `maintenance`: while a job exists, the program runs only the
/// migration window. Everything the window shows is one of its properties, and the window's
/// clocks are its own: the idle lock while unlocked and the refresh of the rate texts while a
/// transfer is measured. GUI thread;
/// operations throw `PairingFailure` sentences or pass on what they call.
class MacMigration : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool maintenance READ maintenance CONSTANT)
    Q_PROPERTY(bool restarting READ restarting NOTIFY restartingChanged)
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY unlockedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY pausedChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    // What the migration window shows; every one of them is told by `viewChanged`.
    Q_PROPERTY(bool hasJob READ hasJob NOTIFY viewChanged)
    Q_PROPERTY(bool jobAccepted READ jobAccepted NOTIFY viewChanged)
    Q_PROPERTY(bool isSender READ isSender NOTIFY viewChanged)
    Q_PROPERTY(bool handedOver READ handedOver NOTIFY viewChanged)
    Q_PROPERTY(bool isCompleted READ isCompleted NOTIFY viewChanged)
    Q_PROPERTY(bool isFinished READ isFinished NOTIFY viewChanged)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY viewChanged)
    Q_PROPERTY(bool isTransferring READ isTransferring NOTIFY viewChanged)
    Q_PROPERTY(bool canStartService READ canStartService NOTIFY viewChanged)
    Q_PROPERTY(bool hasManifest READ hasManifest NOTIFY viewChanged)
    Q_PROPERTY(QString manifestName READ manifestName NOTIFY viewChanged)
    Q_PROPERTY(qint64 manifestProfiles READ manifestProfiles NOTIFY viewChanged)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY viewChanged)
    Q_PROPERTY(int totalFiles READ totalFiles NOTIFY viewChanged)
    /// -1 while there is no progress.
    Q_PROPERTY(qint64 receivedBytes READ receivedBytes NOTIFY viewChanged)
    /// -1 while unknown.
    Q_PROPERTY(qint64 completedFiles READ completedFiles NOTIFY viewChanged)
    /// Empty while no file is under way.
    Q_PROPERTY(QString currentFilePath READ currentFilePath NOTIFY viewChanged)
    /// -1 while unknown.
    Q_PROPERTY(qint64 currentFileOffset READ currentFileOffset NOTIFY viewChanged)
    Q_PROPERTY(qint64 currentFileSize READ currentFileSize NOTIFY viewChanged)
    Q_PROPERTY(bool hasThroughput READ hasThroughput NOTIFY viewChanged)
    /// The rate and the time still needed as the banner writes them ("估算中" while unknown);
    /// refreshed every second while the window is unlocked and a transfer is measured.
    Q_PROPERTY(QString estimateRate READ estimateRate NOTIFY estimateChanged)
    Q_PROPERTY(QString estimateRemaining READ estimateRemaining NOTIFY estimateChanged)
    /// 0 while the service does not listen.
    Q_PROPERTY(int listeningPort READ listeningPort NOTIFY viewChanged)
    Q_PROPERTY(QString shareLinkText READ shareLinkText NOTIFY viewChanged)
    Q_PROPERTY(qint64 availableBytes READ available NOTIFY viewChanged)
    /// -1 while not counted.
    Q_PROPERTY(qint64 localProfiles READ localProfilesCount NOTIFY viewChanged)

public:
    /// What the controller reaches outside itself; `standard()` gives the program's own.
    struct Environment {
        QString live;      ///< the data folder
        QString work;      ///< the work folder beside it
        QStringList arguments;
        bool isolated = false;
        UserDefaults *defaults = nullptr;
        MigrationSettings::Keychain keychain;
        /// Whether this computer shows a family connection besides the pairing's receipt:
        /// the current family in the activity log, or an available linked profile.
        std::function<bool()> familyConnection;
        /// Starts the program's own executable, detached, with `arguments`; false on failure
        /// with the reason in `error`.
        std::function<bool(const QStringList &arguments, QString *error)> launch;
        /// Ends this process once a relaunch was started.
        std::function<void()> terminate;
        /// This computer's cloud receive code ("KV1." and the account's record name).
        std::function<QCoro::Task<QString>()> receiveCode;
        /// The family the cloud account reaches for an installation.
        std::function<QCoro::Task<std::optional<QUuid>>(QUuid installation)> familyID;
        /// Seconds since this computer's user last touched keyboard or mouse; negative when
        /// unknown. The unlocked window locks when it is past `MigrationIdleLock::idleLimit`.
        std::function<double()> inputIdleSeconds = &InputIdle::seconds;
        /// How often the unlocked window asks `inputIdleSeconds`.
        std::chrono::milliseconds idleCheckInterval = MigrationIdleLock::checkInterval;

        static Environment standard();
    };

    /// The file a task's cancellation gives: the pause or the window.
    struct CurrentFile {
        QString path;
        std::optional<qint64> offset;
        qint64 size = 0;
    };

    static inline const QString pausedText = QStringLiteral("迁移已暂停。");
    static inline const QString keptText = QStringLiteral("迁移任务已保留。");
    static inline const QString handedOverText = QStringLiteral("这台电脑已交接，家庭同步已停用。");
    static inline const QString jobExistsText = QStringLiteral("已有迁移任务，请重新打开 Kivora。");
    static inline const QString isolatedText = QStringLiteral("隔离测试不访问正式数据。");
    static inline const QString noPINText = QStringLiteral("请先设置家长 PIN。");
    static inline const QString credentialsText = QStringLiteral("无法读取迁移凭据，请解锁钥匙串。");
    static inline const QString linkText = QStringLiteral("请粘贴迁移链接，或填写 IP 地址和端口。");
    static inline const QString codeLengthText = QStringLiteral("请输入旧电脑显示的完整迁移码。");
    static inline const QString codeFormatText = QStringLiteral("迁移码格式无效。");
    static inline const QString lockOpenText = QStringLiteral("无法打开迁移任务。");
    static inline const QString lockHeldText = QStringLiteral("另一份 Kivora 正在处理迁移，请切回原窗口。");
    static inline const QString unreadableJobText = QStringLiteral("无法读取迁移任务，业务数据保持暂停。");
    static inline const QString restoredText = QStringLiteral("已恢复新电脑原有数据，可重试交接或取消。");
    static inline const QString freeSpaceText = QStringLiteral("无法读取磁盘可用空间。");
    static inline const QString noJobText = QStringLiteral("无法读取迁移任务。");
    static inline const QString arrivedText = QStringLiteral("数据已迁入，请重新进入 Kivora。");
    static inline const QString relaunchText = QStringLiteral("请退出并重新打开 Kivora：");
    static inline const QString estimatingText = QStringLiteral("估算中");
    /// How often the rate texts are refreshed while a transfer is measured.
    static constexpr std::chrono::milliseconds estimateInterval{1000};
    /// The keychain account of the retirement mark.
    static inline const QString retiredAccount = QStringLiteral("migration-retired");
    static inline const QString predecessorArgument = QStringLiteral("--migration-predecessor");

    static MacMigration &shared();
    static MacMigration *create(QQmlEngine *, QJSEngine *);

    /// A controller without files, in or out of maintenance (tests of the shell). Never
    /// default-constructible: Qt 6.4's QML builds a singleton with a default constructor
    /// in preference to `create`, and the windows would get a controller of their own,
    /// without the program's files, keychain or restart.
    explicit MacMigration(bool maintenance, QObject *parent = nullptr);
    /// The creation: decides maintenance from the work folder and loads the job.
    explicit MacMigration(Environment environment, QObject *parent = nullptr);
    ~MacMigration() override;

    const QString &live() const { return m_env.live; }
    const QString &work() const { return m_env.work; }
    bool maintenance() const { return m_maintenance; }
    bool restarting() const { return m_restarting; }
    bool unlocked() const { return m_unlocked; }
    bool busy() const { return m_busy; }
    QString problemText() const { return m_problem.value_or(QString()); }
    const std::optional<QString> &problem() const { return m_problem; }
    const QString &status() const { return m_status; }
    bool isPaused() const { return m_isPaused; }
    const QString &address() const { return m_address; }
    const QString &code() const { return m_code; }
    const std::optional<MigrationJob> &job() const { return m_job; }
    const std::optional<MigrationManifest> &manifest() const { return m_manifest; }
    const QList<qint64> &starts() const { return m_starts; }
    qint64 totalBytes() const { return m_totalBytes; }
    const std::optional<MigrationProgress> &progress() const { return m_progress; }
    const std::optional<MigrationThroughput> &throughput() const { return m_throughput; }
    const std::optional<QUuid> &transferAttempt() const { return m_transferAttempt; }
    const std::optional<quint16> &readyPort() const { return m_readyPort; }
    const std::optional<QString> &serviceCode() const { return m_serviceCode; }
    qint64 available() const { return m_available; }
    std::optional<qint64> localCount() const { return m_localCount; }
    bool prepared() const { return m_prepared; }
    bool holdsLease() const { return m_lease != nullptr; }

    bool hasJob() const { return m_job.has_value(); }
    bool jobAccepted() const { return m_job && m_job->accepted; }
    bool hasManifest() const { return m_manifest.has_value(); }
    QString manifestName() const { return m_manifest ? m_manifest->name : QString(); }
    qint64 manifestProfiles() const { return m_manifest ? m_manifest->profiles : 0; }
    int totalFiles() const { return m_manifest ? int(m_manifest->entries.size()) : 0; }
    qint64 receivedBytes() const { return m_progress ? m_progress->bytes : -1; }
    qint64 completedFiles() const { return m_progress ? m_progress->completedFiles.value_or(-1) : -1; }
    QString currentFilePath() const;
    qint64 currentFileOffset() const;
    qint64 currentFileSize() const;
    bool hasThroughput() const { return m_throughput.has_value(); }
    int listeningPort() const { return m_readyPort.value_or(0); }
    QString shareLinkText() const { return shareLink().value_or(QString()); }
    qint64 localProfilesCount() const { return m_localCount.value_or(-1); }

    // What the window starts and calls; started operations run as the background task.
    Q_INVOKABLE void startBeginTask(bool asOldMac);
    Q_INVOKABLE void startServiceTask();
    Q_INVOKABLE void startReadManifestTask();
    Q_INVOKABLE void startReceiveTask();
    Q_INVOKABLE void startCancelTask();
    Q_INVOKABLE void startFinishTask();
    /// The window's unlock: prepares (once) and checks the PIN in a task of its own, even
    /// while an operation runs; a failure becomes the problem.
    Q_INVOKABLE void unlockWindow(const QString &pin);
    /// The window locks: `unlocked` goes and the typed migration code is forgotten.
    Q_INVOKABLE void lockWindow();
    /// Puts the migration link on the clipboard, replacing what it held.
    Q_INVOKABLE void copyShareLink() const;
    /// The rate and the remaining time of the estimate now, as the banner writes them.
    QStringList estimateTexts() const;
    /// The texts of the last refresh.
    const QString &estimateRate() const { return m_estimateRate; }
    const QString &estimateRemaining() const { return m_estimateRemaining; }
    /// Whether the idle lock watches (the window is unlocked).
    bool watchesIdle() const { return m_idleLock.watching(); }
    /// Whether the rate texts are being refreshed.
    bool refreshesEstimate() const { return m_estimateTicks.isActive(); }
    /// `bytes` in decimal units, as files are counted ("2.5 MB").
    Q_INVOKABLE static QString byteCountText(qint64 bytes);
    /// "1.5 MB/s"; "估算中" for an absent or non-finite rate.
    static QString rateText(std::optional<double> bytesPerSecond);
    /// "1分钟 5秒"; "估算中" for an absent or non-finite time, "超过 24 小时" past a day.
    static QString remainingText(std::optional<double> seconds);

    void setRestarting(bool restarting);
    void setUnlocked(bool unlocked);
    void setAddress(const QString &address);
    void setCode(const QString &code);
    void setStatus(const QString &status);
    void setProblem(const std::optional<QString> &problem);
    void setPaused(bool paused);
    void setProgress(const std::optional<MigrationProgress> &progress);
    void setThroughput(const std::optional<MigrationThroughput> &throughput);
    void setTransferAttempt(const std::optional<QUuid> &attempt);
    void setReadyPort(const std::optional<quint16> &port);
    void setServiceCode(const std::optional<QString> &code);

    // The job and its files.
    /// Writes "session.plist" atomically, then publishes `job`; a failure changes neither.
    void saveJob(const MigrationJob &job);
    /// Before a request is numbered: makes the job keep a request number above it (a block
    /// of numbers at a time), so that a relaunch after a kill, whatever the clock says,
    /// numbers its requests above every one the old computer has seen.
    void keepRequestNumbersAhead();
    /// Reads, decodes and validates "manifest.plist"; sets the manifest, `starts`,
    /// `totalBytes` and `progress`. A failure changes nothing.
    void loadManifest();
    QString sessionFile() const;
    QString manifestFile() const;

    /// Runs `operation` as the one background task unless busy or restarting (then it is
    /// dropped): clears the problem, keeps a failure's sentence as the problem and shows
    /// `pausedText` for a cancellation. The operation checks `taskCancellation()`.
    void startTask(std::function<QCoro::Task<>()> operation);
    /// The running task's cancellation; cancelled by a pause.
    const CancellationToken &taskCancellation() const { return m_cancellation; }

    bool isSender() const;
    bool handedOver() const;
    bool isCompleted() const;
    bool isFinished() const;
    bool canCancel() const;
    bool isTransferring() const;
    bool canStartService() const;
    std::optional<CurrentFile> currentFile() const;

    /// "host:port", the host in square brackets when it holds ":" and has none yet.
    static QString endpointText(const QString &host, quint16 port);

    // The launch in maintenance.
    /// Waits for the instance that relaunched this one, takes the maintenance lock, rolls
    /// back an interrupted install and measures what the new computer's window shows.
    /// Once it succeeded, later calls return at once.
    QCoro::Task<> prepare();
    /// The process id that "--migration-predecessor" names, when it is a 32-bit decimal.
    static std::optional<qint32> predecessorOf(const QStringList &arguments);
    /// Whether `pid` runs this program's own executable.
    static bool runsOwnExecutable(qint64 pid);
    /// Whether the program `pid` that this one replaces still holds what it had open: it runs
    /// this program's executable, or it is on its way out and may not have closed its files
    /// yet (its locks, its listening socket). `ending` keeps when its way out was first seen.
    static bool predecessorRuns(qint64 pid, std::optional<QDeadlineTimer> &ending);

    // Starting a job, its key and the link.
    /// The family pairing whose receipt shows this computer's family connection.
    void setPairing(MacPairing *pairing);
    /// This computer shows a family connection: the pairing holds a receipt, or the
    /// environment sees one.
    bool showsFamilyConnection() const;
    /// Starts a job in the sending (`asOldMac`) or receiving role and relaunches.
    void begin(bool asOldMac);
    /// Starts this program again in maintenance, detached, and ends this instance.
    void relaunch();
    /// The job's 16-byte session key from the keychain, read once per job: a transfer asks for
    /// it at every request, and a desktop keyring answers in milliseconds.
    QByteArray sessionKey() const;
    /// Stores the session key of the job `jobID` in the keychain, and keeps it as read.
    void storeSessionKey(const QByteArray &key, const QUuid &jobID);
    /// Removes the session key of the job `jobID` from the keychain.
    void removeSessionKey(const QUuid &jobID);
    /// The link the old computer shows, or nothing while it may not be shown.
    std::optional<QString> shareLink() const;
    struct LinkTarget {
        QString host;
        quint16 port = 0;
        QByteArray key;
    };
    /// Reads `address` and `code` (or the stored key when no code is given).
    LinkTarget parseLink() const;
    static QString sessionAccount(const QUuid &jobID);
    /// This computer's address for the link: its first local IPv4 address, else its host name
    /// (or the loopback address a test build's end-to-end test asked for).
    static QString linkHost();
    /// The environment variable by which a test build's end-to-end tests keep a move between
    /// two programs of one machine on loopback (main.cpp, test builds only).
    static constexpr const char *testLinkHostVariable = "KIVORA_TEST_MIGRATION_LINK_HOST";
    /// Tests only: the link names `host` from now on when it is a loopback address; anything
    /// else, or nothing, gives back this computer's interface address. Whether it was taken.
    static bool useLinkHostForTests(const std::optional<QString> &host);

    // Settings files and the restore.
    QByteArray sealedSettings(bool forSnapshot, const QByteArray &key);
    void applySettingsFile(const QString &path, const QByteArray &key, const QString &purpose);
    /// Puts the new computer's own data and settings back when an install was under way.
    void restoreOriginal();
    qint64 freeSpace() const;
    static void removeIfPresent(const QString &path);

    // Pause and unlock.
    /// The user's pause of a running transfer on the new computer.
    Q_INVOKABLE void pause();
    /// Keeps `progress` in the job file; a failed save becomes the problem.
    void savePausedProgress();
    /// Tells the old computer, best effort, that the transfer paused.
    void notifyPause();
    /// Checks the parent PIN (when this computer has one) and unlocks the window.
    QCoro::Task<> unlock(QString pin);

    // The old computer's service.
    /// Makes the snapshot once per job and starts the server on the job's port.
    QCoro::Task<> startService();
    Q_INVOKABLE void pauseService();
    void serviceReady(quint16 port, const QByteArray &key);
    void serviceFailed(const QString &description);
    /// The answer to one request of the new computer; a failure's sentence is the reply.
    QByteArray handleRequest(const MigrationRequest &request);
    void stopService();
    bool serviceListening() const;

    // The new computer's receive, cancel and the clean-up.
    /// Reads, checks and stores the old computer's manifest.
    QCoro::Task<> readManifest();
    /// Runs the move from the job's phase to completed: files, verification, install, hand-over.
    QCoro::Task<> receive();
    /// Remembers the old computer's address and the session key from `address` and `code`.
    void applyLink();
    /// One request of this job to the old computer; its reply's bytes.
    QCoro::Task<QByteArray> request(MigrationRequest::Action action, qint64 index, qint64 offset);
    /// Tells the old computer (where it must know) and cleans up.
    QCoro::Task<> cancel();
    /// Removes the work folder and the session key, and relaunches.
    void finish();
    /// Whether this computer handed its place in the family to another one: kept with the
    /// keys, so that it outlives the loss of the work folder.
    bool retired() const { return m_retired; }

    /// The number of child profiles in the data folder ("profiles.json"), 0 without it.
    qint64 countProfiles() const;
    static MigrationThroughput::Instant continuousNow();

signals:
    void restartingChanged();
    void unlockedChanged();
    void busyChanged();
    void problemChanged();
    void statusChanged();
    void pausedChanged();
    void addressChanged();
    void codeChanged();
    void jobChanged();
    void manifestChanged();
    void progressChanged();
    void throughputChanged();
    void transferAttemptChanged();
    void serviceChanged();
    void measurementsChanged();
    void viewChanged();
    void estimateChanged();

private:
    void followClocks();
    /// Runs the idle lock and the rate refresh while they are shown.
    void updateClocks();
    void refreshEstimate();
    QCoro::Task<> runTask(std::function<QCoro::Task<>()> operation);
    void forwardChangesToView();
    void setBusy(bool busy);
    void loadAtCreation();
    QCoro::Task<> waitForPredecessor();
    void takeLease();
    void countAndMeasure();
    void showServedChunk(const MigrationRequest &request);
    QString stagedRoot() const;
    void checkCancelled() const;
    QCoro::Task<> verifyFamily(MigrationManifest manifest);
    QCoro::Task<> runReceive();
    QCoro::Task<> receiveFiles();
    /// A received chunk whose append to its staged file was started.
    struct StagedChunk {
        qint64 index = 0;
        /// The file's length once the chunk is written.
        qint64 end = 0;
        qint64 length = 0;
        bool completesFile = false;
    };
    /// Asks for every chunk that `plan` (the kept lengths) lacks, in manifest order, each while
    /// the one before it is being written (`appending`, for `writing`).
    QCoro::Task<> fetchChunks(const MigrationManifest &manifest, const QList<qint64> &plan, QFuture<void> &appending,
                              std::optional<StagedChunk> &writing);
    /// Awaits the append of `writing`, if any, and counts its chunk as received.
    QCoro::Task<> settleChunk(QFuture<void> &appending, std::optional<StagedChunk> &writing);
    void recordStagedChunk(const StagedChunk &chunk);
    QCoro::Task<> verifyAndInstall();
    void install(const MigrationManifest &manifest);
    void installSettings(const MigrationManifest &manifest, const QByteArray &key);
    QCoro::Task<> handOver();
    void endTransferAttempt();
    void markRetired();
    void showPause(const MigrationRequest &request);

    Environment m_env;
    QPointer<MacPairing> m_pairing;
    bool m_maintenance = false;
    bool m_retired = false;
    std::unique_ptr<MigrationLAN::Server> m_server;
    std::optional<MigrationJob> m_job;
    /// The session key last read or stored, with its keychain account.
    mutable std::optional<std::pair<QString, QByteArray>> m_sessionKey;
    QList<qint64> m_starts;
    std::unique_ptr<FileLock> m_lease;
    bool m_prepared = false;
    bool m_restarting = false;
    bool m_busy = false;
    CancellationToken m_cancellation;
    std::optional<quint16> m_readyPort;
    QString m_status;
    std::optional<QString> m_problem;
    std::optional<MigrationManifest> m_manifest;
    qint64 m_totalBytes = 0;
    std::optional<MigrationProgress> m_progress;
    std::optional<MigrationThroughput> m_throughput;
    bool m_isPaused = false;
    std::optional<QUuid> m_transferAttempt;
    qint64 m_available = 0;
    std::optional<qint64> m_localCount;
    bool m_unlocked = false;
    QString m_address;
    QString m_code;
    std::optional<QString> m_serviceCode;
    MigrationIdleLock m_idleLock{[this] { return m_env.inputIdleSeconds ? m_env.inputIdleSeconds() : -1; },
                                 m_env.idleCheckInterval};
    QTimer m_estimateTicks;
    QString m_estimateRate = estimatingText;
    QString m_estimateRemaining = estimatingText;
};

} // namespace kivora
