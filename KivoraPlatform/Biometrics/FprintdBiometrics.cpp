/*
 * Runs fingerprint checks against fprintd as a chain of asynchronous D-Bus calls. `evaluate`
 * creates a `Scan`, lets `runScan` find, claim and start the reader, then lets `endScan` undo the
 * recorded steps before it answers. The outcome comes from a failed step, from the `VerifyStatus`
 * signal or from `cancel`; the last two go through `finishScan`, which wakes the waiting
 * coroutine. The object may be destroyed during any `co_await`, so the scan coroutines hold a
 * `QPointer` to it and their own share of the `Scan`, and test the pointer before using members.
 */
#include "KivoraPlatform/Biometrics/FprintdBiometrics.h"

#include "KivoraPlatform/Biometrics/BiometricsLogging.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/DBus/DBusReply.h"

#include <QCoroSignal>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPointer>

KIVORA_LOGGING_CATEGORY(lcBiometrics, "Biometrics")

namespace kivora {

namespace {

const QString fprintService = QStringLiteral("net.reactivated.Fprint");
const QString fprintDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
const QString noEnrolledPrintsError = QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints");
const QString listEnrolledFingers = QStringLiteral("ListEnrolledFingers");
const QString claimMethod = QStringLiteral("Claim");
const QString releaseMethod = QStringLiteral("Release");
const QString verifyStartMethod = QStringLiteral("VerifyStart");
const QString verifyStopMethod = QStringLiteral("VerifyStop");
const QString verifyMatch = QStringLiteral("verify-match");
const QString anyFinger = QStringLiteral("any");
// fprintd reads the empty user name as the user of the calling process.
const QString callingUser;

QDBusMessage defaultDeviceCall()
{
    return QDBusMessage::createMethodCall(fprintService, QStringLiteral("/net/reactivated/Fprint/Manager"),
                                          QStringLiteral("net.reactivated.Fprint.Manager"),
                                          QStringLiteral("GetDefaultDevice"));
}

QDBusMessage readerNameCall(const QString &devicePath)
{
    QDBusMessage call = QDBusMessage::createMethodCall(fprintService, devicePath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << fprintDeviceInterface << QStringLiteral("name");
    return call;
}

bool fprintdFailed(const QDBusMessage &reply)
{
    // Anything but a normal reply counts as failure, including an error made by QtDBus itself when
    // the service cannot be reached.
    return reply.type() != QDBusMessage::ReplyMessage;
}

// Logging lives outside the coroutines: g++ 12 cannot keep the logging macros' locals
// in a coroutine frame.
void noteFprintdFailure(const char *what, const QDBusMessage &reply)
{
    qCWarning(lcBiometrics) << what << reply.errorName() << reply.errorMessage();
}

void noteFprintdDetail(const char *what, const QString &detail)
{
    qCDebug(lcBiometrics) << what << detail;
}

} // namespace

FprintdBiometrics::FprintdBiometrics(const QDBusConnection &systemBus, QObject *parent)
    : QObject(parent)
    , m_bus(systemBus)
{
}

FprintdBiometrics::~FprintdBiometrics()
{
    if (!m_scan)
        return;
    // The program is going away: tell fprintd without waiting, so the reader is free again.
    if (m_scan->started)
        m_bus.asyncCall(QDBusMessage::createMethodCall(fprintService, m_scan->devicePath, fprintDeviceInterface,
                                                       verifyStopMethod));
    // Sent after the stop; messages of one connection keep their order, so fprintd sees the stop
    // first.
    if (m_scan->claimed)
        m_bus.asyncCall(QDBusMessage::createMethodCall(fprintService, m_scan->devicePath, fprintDeviceInterface,
                                                       releaseMethod));
}

QCoro::Task<bool> FprintdBiometrics::canEvaluate()
{
    QCoro::Task<std::optional<Reader>> finding = findReader();
    const std::optional<Reader> reader = co_await finding;
    // A reader without enrolled fingers counts as unusable.
    co_return reader && !reader->fingers.isEmpty();
}

QCoro::Task<QByteArray> FprintdBiometrics::domainState()
{
    QCoro::Task<std::optional<Reader>> finding = findReader();
    const std::optional<Reader> reader = co_await finding;
    co_return reader && !reader->fingers.isEmpty() ? digestOf(*reader) : QByteArray();
}

QByteArray FprintdBiometrics::digestOf(const Reader &reader)
{
    // The reader's name, then each enrolled finger, one a line: a change of either changes
    // the digest.
    QByteArray identity = "fprintd reader\n" + reader.name.toUtf8() + '\n';
    // `findReader` has sorted the fingers, so the order in which fprintd lists them does not
    // matter. A reader "Sensor" with two fingers gives the lines "fprintd reader", "Sensor",
    // "left-thumb", "right-thumb".
    for (const QString &finger : reader.fingers)
        identity += finger.toUtf8() + '\n';
    return Crypto::sha256(identity);
}

QCoro::Task<Biometrics::Outcome> FprintdBiometrics::evaluate(QString reason)
{
    // `m_scan` stays set until `endScan` is through, so a new scan cannot begin while the last one
    // is still being stopped.
    if (m_scan)
        co_return Outcome::unavailable;
    noteFprintdDetail("Fingerprint scan for:", reason);
    QPointer<FprintdBiometrics> self(this);
    auto scan = std::make_shared<Scan>();
    // From here on `cancel` and the status slot can reach the scan, even while the reader is still
    // being looked up.
    m_scan = scan;
    QCoro::Task<> running = runScan(scan);
    co_await running;
    if (!self)
        co_return Outcome::cancelled;
    // Runs after every outcome, failures included; the flags in the scan tell it what there is to
    // undo.
    QCoro::Task<> ending = endScan(scan);
    co_await ending;
    if (self && m_scan == scan)
        m_scan.reset();
    co_return scan->outcome.value_or(Outcome::rejected);
}

void FprintdBiometrics::cancel()
{
    // The first outcome stands: a cancel after a match changes nothing.
    if (m_scan && !m_scan->outcome)
        finishScan(Outcome::cancelled);
}

void FprintdBiometrics::onVerifyStatus(const QString &result, bool done)
{
    // Drops statuses that arrive before the start or after the outcome, for example a match that
    // comes in just after a cancel.
    if (!m_scan || !m_scan->started || m_scan->outcome)
        return;
    // Statuses that are not done ask the person to scan again; the scan goes on.
    if (!done)
        return;
    if (result != verifyMatch)
        noteFprintdDetail("Fingerprint not verified:", result);
    finishScan(result == verifyMatch ? Outcome::verified : Outcome::rejected);
}

void FprintdBiometrics::finishScan(Outcome outcome)
{
    // Stored before the signal, because the coroutine woken by it goes on to read the outcome.
    m_scan->outcome = outcome;
    emit scanEnded();
}

QCoro::Task<std::optional<FprintdBiometrics::Reader>> FprintdBiometrics::findReader()
{
    QCoro::Task<QDBusMessage> asking = DBusReply::awaitReply(m_bus.asyncCall(defaultDeviceCall()));
    const QDBusMessage device = co_await asking;
    if (fprintdFailed(device)) {
        noteFprintdDetail("No fingerprint reader:", device.errorName());
        co_return std::nullopt;
    }
    Reader reader;
    reader.path = DBusReply::firstArgument(device).value<QDBusObjectPath>().path();

    QCoro::Task<QDBusMessage> naming = DBusReply::awaitReply(m_bus.asyncCall(readerNameCall(reader.path)));
    const QDBusMessage name = co_await naming;
    reader.name = DBusReply::firstArgument(name).value<QDBusVariant>().variant().toString();

    QCoro::Task<QDBusMessage> listing = callDevice(reader.path, listEnrolledFingers, {callingUser});
    const QDBusMessage fingers = co_await listing;
    // Having no enrolled prints is not treated as a missing reader, so this one error does not end
    // the search.
    if (fprintdFailed(fingers) && fingers.errorName() != noEnrolledPrintsError) {
        noteFprintdFailure("Cannot list the enrolled fingers:", fingers);
        co_return std::nullopt;
    }
    reader.fingers = DBusReply::firstArgument(fingers).toStringList();
    reader.fingers.sort();
    co_return reader;
}

QCoro::Task<QDBusMessage> FprintdBiometrics::callDevice(const QString &path, const QString &method,
                                                        const QVariantList &arguments)
{
    // This is a plain function, not a coroutine: the arguments are copied into the message before
    // it returns. Callers pass a temporary list and await the task in a later statement, when that
    // list is already gone.
    QDBusMessage call = QDBusMessage::createMethodCall(fprintService, path, fprintDeviceInterface, method);
    call.setArguments(arguments);
    return DBusReply::awaitReply(m_bus.asyncCall(call));
}

QCoro::Task<> FprintdBiometrics::runScan(std::shared_ptr<Scan> scan)
{
    QPointer<FprintdBiometrics> self(this);
    QCoro::Task<std::optional<Reader>> finding = findReader();
    const std::optional<Reader> reader = co_await finding;
    // A cancel during the lookup has set the outcome already; going on would claim the reader for
    // nothing.
    if (!self || scan->outcome)
        co_return;
    if (!reader || reader->fingers.isEmpty()) {
        scan->outcome = Outcome::unavailable;
        co_return;
    }
    scan->devicePath = reader->path;

    QCoro::Task<QDBusMessage> claiming = callDevice(scan->devicePath, claimMethod, {callingUser});
    const QDBusMessage claim = co_await claiming;
    if (!self || scan->outcome)
        co_return;
    if (fprintdFailed(claim)) {
        noteFprintdFailure("Cannot claim the fingerprint reader:", claim);
        scan->outcome = Outcome::unavailable;
        co_return;
    }
    scan->claimed = true;

    // Listening before the start: the final status may come before the start's answer.
    watchVerifyStatus(scan->devicePath, true);
    // Set before the call goes out: `onVerifyStatus` ignores statuses until then, and a cancel
    // that comes before the start's answer still leads to a `VerifyStop`.
    scan->started = true;
    QCoro::Task<QDBusMessage> starting = callDevice(scan->devicePath, verifyStartMethod, {anyFinger});
    const QDBusMessage start = co_await starting;
    // A final status may have come before this answer. Its `scanEnded` has already been emitted,
    // so waiting for it below would never end.
    if (!self || scan->outcome)
        co_return;
    if (fprintdFailed(start)) {
        noteFprintdFailure("The fingerprint scan did not start:", start);
        scan->started = false;
        // No enrolled prints means there is nothing to compare with, hence `unavailable`; other
        // start errors answer `rejected`.
        scan->outcome = start.errorName() == noEnrolledPrintsError ? Outcome::unavailable : Outcome::rejected;
        co_return;
    }
    // Nothing is awaited between the check of the outcome and this wait, so on the GUI thread no
    // signal can slip in between.
    auto ended = qCoro(this, &FprintdBiometrics::scanEnded);
    co_await ended;
}

QCoro::Task<> FprintdBiometrics::endScan(std::shared_ptr<Scan> scan)
{
    QPointer<FprintdBiometrics> self(this);
    if (scan->started) {
        // Listening ends first, so a status sent while the scan is being stopped no longer reaches
        // the slot.
        watchVerifyStatus(scan->devicePath, false);
        QCoro::Task<QDBusMessage> stopping = callDevice(scan->devicePath, verifyStopMethod, {});
        const QDBusMessage stop = co_await stopping;
        // `m_scan` was still set when the object went away, so its destructor has already sent the
        // release.
        if (!self)
            co_return;
        // Only noted: the scan may have ended by itself, and the release below is tried in any
        // case.
        if (fprintdFailed(stop))
            noteFprintdDetail("Stopping the fingerprint scan:", stop.errorMessage());
    }
    if (scan->claimed) {
        QCoro::Task<QDBusMessage> releasing = callDevice(scan->devicePath, releaseMethod, {});
        const QDBusMessage release = co_await releasing;
        if (self && fprintdFailed(release))
            noteFprintdFailure("Cannot release the fingerprint reader:", release);
    }
}

void FprintdBiometrics::watchVerifyStatus(const QString &devicePath, bool watch)
{
    // Both branches must name the same service, path, interface, signal and slot, or the
    // disconnect would find no match. The slot is looked up by its text, so a change to the
    // signature of `onVerifyStatus` has to be repeated in both; the compiler does not check it.
    const QString signal = QStringLiteral("VerifyStatus");
    if (watch)
        m_bus.connect(fprintService, devicePath, fprintDeviceInterface, signal, this,
                      SLOT(onVerifyStatus(QString, bool)));
    else
        m_bus.disconnect(fprintService, devicePath, fprintDeviceInterface, signal, this,
                         SLOT(onVerifyStatus(QString, bool)));
}

} // namespace kivora
