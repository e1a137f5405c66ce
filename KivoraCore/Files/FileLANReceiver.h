#pragma once

#include "KivoraCore/Files/FileRecipient.h"

#include <QList>
#include <QString>
#include <QThread>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class ServiceAdvertisement;
class FileReceiverQueue;

/// The computer's server of the study-file upload: one HTTP/1.1 "HEAD" or "PUT" per
/// connection from a parent's phone, each checked against the recipients it serves, the body
/// opened one sealed chunk at a time and written into the child's shelf under `base` by a writer
/// thread per file (FileChunkWriter) while the next chunks arrive, and answered with a proved
/// receipt, "403 Forbidden" or "409 Conflict". A receipt only ever names synchronized bytes.
///
/// Everything runs on a thread of its own ("Kivora.file-receiver"); `update` only hands the
/// work over. `changed` (after each processed chunk) and `failed` (the listener's failure,
/// as a sentence) are called on that thread: their owners move the work to their own.
class FileLANReceiver {
public:
    using Changed = std::function<void()>;
    using Failed = std::function<void(const QString &)>;
    using Ready = std::function<void(quint16 port)>;
    /// Announces (name, type, port) on the local network for as long as the result lives.
    using Announcer = std::function<std::unique_ptr<ServiceAdvertisement>(const QString &, const QString &, quint16)>;

    /// Nothing is started. `announcer` none announces through the system's Avahi daemon.
    FileLANReceiver(QString base, Changed changed, Failed failed, Announcer announcer = {});
    ~FileLANReceiver();
    FileLANReceiver(const FileLANReceiver &) = delete;
    FileLANReceiver &operator=(const FileLANReceiver &) = delete;

    /// Serves the recipients of `installation` (those whose device is it). A change of
    /// installation, or no recipient left, stops the listener and every connection; the same
    /// installation keeps them, and running uploads meet the new recipients at their next
    /// chunk. With `onReady` the listener takes only connections to 127.0.0.1, announces
    /// nothing, and reports its port each time it is ready.
    void update(std::optional<QUuid> installation, QList<FileRecipient> recipients, Ready onReady = {});

private:
    QThread m_thread;
    FileReceiverQueue *m_queue;
};

} // namespace kivora
