/*
 * Saves whole snapshots of settings as a JSON file, from the calling thread or a background one.
 * write() goes straight to writeInOrder(), while writeSoon() leaves its snapshot in a single slot
 * that run() or flush() empties. m_fileMutex guards the file and the counters of attempted and
 * durable changes, m_queueMutex guards the slot; code that holds both takes the file one first.
 */
#include "KivoraPlatform/Defaults/DefaultsFileWriter.h"

#include "KivoraPlatform/Defaults/DefaultsValue.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(lcDefaultsFile, "Defaults")

QByteArray encodeDefaultsFile(const QVariantMap &values)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), DefaultsValue::toJson(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

DefaultsFileWriter::DefaultsFileWriter(QString filePath, QString blockedReason)
    : m_filePath(std::move(filePath)), m_blockedReason(std::move(blockedReason))
{
    // Made now, so that it outlives a write at exit.
    (void)lcDefaultsFile();
}

DefaultsFileWriter::~DefaultsFileWriter()
{
    finishThread();
}

bool DefaultsFileWriter::write(const QVariantMap &values, quint64 change)
{
    std::lock_guard file(m_fileMutex);
    return writeInOrder({values, change});
}

void DefaultsFileWriter::writeSoon(const QVariantMap &values, quint64 change)
{
    {
        std::lock_guard queue(m_queueMutex);
        if (!m_finished) {
            // Replaces a snapshot still waiting: if changes 5, 6 and 7 arrive during a slow write,
            // only 7 is written next.
            m_waiting = Snapshot{values, change};
            m_handedOver = change;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
            m_wake.notify_one();
            return;
        }
    }
    write(values, change);
}

bool DefaultsFileWriter::flush()
{
    // Waits for a write in progress. run() also empties the slot under this lock, so an empty slot
    // here never means a snapshot taken but not yet written.
    std::lock_guard file(m_fileMutex);
    std::optional<Snapshot> waiting;
    quint64 handedOver = 0;
    {
        std::lock_guard queue(m_queueMutex);
        waiting.swap(m_waiting);
        handedOver = m_handedOver;
    }
    if (waiting)
        writeInOrder(*waiting);
    return m_durable >= handedOver;
}

void DefaultsFileWriter::finishThread()
{
    std::thread thread;
    {
        std::lock_guard queue(m_queueMutex);
        m_finished = true;
        // Moved out so that the join happens without m_queueMutex, which run() needs to see
        // m_finished. A second call finds no thread and just flushes.
        thread.swap(m_thread);
        m_wake.notify_one();
    }
    if (thread.joinable())
        thread.join();
    flush();
}

void DefaultsFileWriter::run()
{
    for (;;) {
        {
            std::unique_lock queue(m_queueMutex);
            // A waiting snapshot is written even after m_finished is set; the loop ends only once
            // the slot is empty.
            m_wake.wait(queue, [this] { return m_waiting || m_finished; });
            if (!m_waiting)
                return;
        }
        // flush() may have written it meanwhile; then there is nothing left to take.
        std::lock_guard file(m_fileMutex);
        std::optional<Snapshot> waiting;
        {
            std::lock_guard queue(m_queueMutex);
            waiting.swap(m_waiting);
        }
        if (waiting)
            writeInOrder(*waiting);
    }
}

bool DefaultsFileWriter::writeInOrder(const Snapshot &snapshot)
{
    // Change numbers start at 1, as 0 would count as written. With 7 on disk, a late 6 is skipped
    // and reported as durable, being contained in 7; had 7 failed after 5, it would report false.
    if (snapshot.change <= m_attempted)
        return m_durable >= snapshot.change;
    m_attempted = snapshot.change;
    if (!m_blockedReason.isEmpty()) {
        qCWarning(lcDefaultsFile).noquote() << "Settings change kept in memory only:" << m_blockedReason;
        return false;
    }
    try {
        AtomicFile::write(m_filePath, encodeDefaultsFile(snapshot.values),
                          {.mode = AtomicFile::privateMode, .createParentFolder = true});
        m_durable = snapshot.change;
        return true;
    } catch (const FileError &error) {
        qCWarning(lcDefaultsFile).noquote() << "Settings change kept in memory only:" << error.message();
        return false;
    }
}

} // namespace kivora
