#pragma once

#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace kivora {

/// Writes the values of a settings store to its file, whole, in the order of the store's
/// changes.
///
/// Every change of the store has a number larger than every earlier one, and a write carries
/// the values as they were after that change. A write never replaces the file with the values
/// of an earlier change than one already written: the file always holds the values after some
/// change, and no change reaches it before the changes made earlier. A write is made at once
/// on the calling thread, or handed to the writer's own thread (started at the first one),
/// which writes the newest values handed to it: those of earlier changes are in them. Safe
/// to call from any thread.
class DefaultsFileWriter {
public:
    /// A non-empty `blockedReason` says why the file must never be replaced: every write then
    /// fails with a warning.
    DefaultsFileWriter(QString filePath, QString blockedReason);
    /// Writes what waits for the writer's thread.
    ~DefaultsFileWriter();
    DefaultsFileWriter(const DefaultsFileWriter &) = delete;
    DefaultsFileWriter &operator=(const DefaultsFileWriter &) = delete;

    /// Writes `values`, those after change `change`, unless a later change was written first.
    /// Whether change `change` is on disk; a failure is logged.
    bool write(const QVariantMap &values, quint64 change);
    /// Hands `values`, those after change `change`, to the writer's thread and returns.
    void writeSoon(const QVariantMap &values, quint64 change);
    /// Writes at once what waits for the writer's thread; whether every change handed to it
    /// is on disk.
    bool flush();
    /// Ends the writer's thread once it has written what waits; later writes handed over are
    /// made at once on the calling thread.
    void finishThread();

private:
    struct Snapshot {
        QVariantMap values;
        quint64 change = 0;
    };

    /// Called with m_fileMutex held.
    bool writeInOrder(const Snapshot &snapshot);
    void run();

    const QString m_filePath;
    const QString m_blockedReason;

    // One file write at a time; the thread and flush() take it before m_queueMutex.
    std::mutex m_fileMutex;
    quint64 m_attempted = 0;
    quint64 m_durable = 0;

    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::optional<Snapshot> m_waiting;
    quint64 m_handedOver = 0;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace kivora
