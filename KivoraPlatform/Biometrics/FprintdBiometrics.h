#pragma once

#include "KivoraPlatform/Biometrics/Biometrics.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace kivora {

/// The fingerprint reader through fprintd on the system bus (net.reactivated.Fprint).
///
/// The reader is fprintd's default device; the fingers are those this user enrolled on it.
/// A verification claims the device, scans for any enrolled finger and always stops the
/// scan and releases the device before it answers, so other programs can use the reader
/// again. No fprintd, no reader or no enrolled finger answers `unavailable`; only one
/// verification runs at a time (a second one meanwhile answers `unavailable`). fprintd
/// shows no prompt of its own: the `reason` is for the program's own card. GUI thread.
class FprintdBiometrics : public QObject, public Biometrics {
    Q_OBJECT

public:
    /// Talks to fprintd on `systemBus` (tests pass a private bus).
    explicit FprintdBiometrics(const QDBusConnection &systemBus, QObject *parent = nullptr);
    /// Stops and releases a running scan without waiting for fprintd.
    ~FprintdBiometrics() override;

    QCoro::Task<bool> canEvaluate() override;
    QCoro::Task<QByteArray> domainState() override;
    QCoro::Task<Outcome> evaluate(QString reason) override;
    void cancel() override;

signals:
    /// The running scan has its outcome (a final status from the reader, or a cancel).
    void scanEnded();

private slots:
    // Reached by name from QDBusConnection::connect.
    void onVerifyStatus(const QString &result, bool done);

private:
    struct Reader {
        QString path;
        QString name;
        QStringList fingers; ///< sorted
    };
    /// What a running verification has reached; kept per scan so a late signal or cancel
    /// of one scan never reaches the next.
    struct Scan {
        QString devicePath;
        bool claimed = false;
        bool started = false;
        std::optional<Outcome> outcome;
    };

    /// The default reader with this user's enrolled fingers; none when fprintd or the
    /// reader is missing or the fingers cannot be read.
    QCoro::Task<std::optional<Reader>> findReader();
    /// Calls a method of the reader; the task answers with its reply or error.
    QCoro::Task<QDBusMessage> callDevice(const QString &path, const QString &method, const QVariantList &arguments);
    static QByteArray digestOf(const Reader &reader);
    /// Claims, starts and waits; fills the scan's outcome.
    QCoro::Task<> runScan(std::shared_ptr<Scan> scan);
    /// Stops the scan and releases the device, as far as they got.
    QCoro::Task<> endScan(std::shared_ptr<Scan> scan);
    void finishScan(Outcome outcome);
    void watchVerifyStatus(const QString &devicePath, bool watch);

    QDBusConnection m_bus;
    std::shared_ptr<Scan> m_scan;
};

} // namespace kivora
