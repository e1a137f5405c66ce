#pragma once
// A child's computer receiving study files on 127.0.0.1, and the phone's requests as raw
// HTTP, for the upload tests.
#include "KivoraCore/Files/FileLANReceiver.h"
#include "KivoraCore/Files/FileParcel.h"
#include "KivoraCore/Files/FileShelf.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

namespace kivora::test {

/// One answer of the receiver: its status code, its headers by lower-case name, and whether
/// "100 Continue" came first.
struct UploadAnswer {
    int status = 0;
    QHash<QString, QString> headers;
    bool continued = false;
    /// The connection closed without an answer.
    bool silent() const { return status == 0; }
};

class UploadFixture {
public:
    UploadFixture();
    ~UploadFixture();

    QTemporaryDir base;
    QUuid installation = QUuid::createUuid();
    FileRecipient recipient;
    std::unique_ptr<FileLANReceiver> receiver;
    QAtomicInt changes;
    QAtomicInt port;

    /// Serves `recipients` (the fixture's own by default) and waits until it listens.
    void serve(QList<FileRecipient> recipients = {});
    FileShelf shelf() const { return FileShelf(base.path(), recipient.family, recipient.child); }
    QUrl address() const;

    /// A study file of `size` pseudo-random bytes written into `folder`; gives its path too.
    static StudyFile makeFile(const QString &folder, qint64 size, QString *path);
    /// The raw head of `request` with `extra` header lines ("Name: value\r\n" each).
    static QByteArray head(const FileParcel::Request &request, const QByteArray &extra = {});
    /// Sends `head` and then `body` on one connection and reads the answer until the
    /// receiver closes; `cutAfter` ≥ 0 closes the connection after that many body bytes.
    UploadAnswer exchange(const QByteArray &head, const QByteArray &body = {}, qint64 cutAfter = -1) const;
    /// The same with the body read from a file, in pieces.
    UploadAnswer exchangeFile(const QByteArray &head, const QString &bodyPath, qint64 cutAfter = -1) const;
};

} // namespace kivora::test
