#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace kivora {

struct FileRecipient;

/// One study file of a child's library: what the parents' phone publishes, what the
/// computer lists in a shelf's index and what an upload carries. Only `tags` changes after
/// the file is made.
struct StudyFile {
    /// A file of this size or larger never travels as a cloud asset, only over the local
    /// network upload.
    static constexpr qint64 lanThreshold = 50'000'000;
    /// The read size when measuring a file's content.
    static constexpr qint64 measuringPiece = 1'048'576;

    QUuid id;
    /// The name shown to the child; the content is stored under its safe form.
    QString name;
    /// The type identifier of the content as the adding side determined it.
    QString type;
    qint64 size = 0;
    /// SHA-256 of the content, 32 bytes.
    QByteArray digest;
    Date added;
    QStringList tags;

    struct Measurement {
        qint64 count = 0;
        QByteArray digest;
    };

    bool needsLANTransfer() const { return size >= lanThreshold; }

    /// Most bytes of the UTF-8 name the content is stored under (the file systems' bound).
    static constexpr qsizetype storedNameBytes = 255;

    /// The name shown for a file given `name`: the last path component, without control and
    /// format characters, ":" made "-"; "文件" when nothing usable is left. Never fails.
    static QString shownName(const QString &name);
    /// The name a file's content is stored under: its shown name, shortened to fit
    /// `storedNameBytes` when longer. A shortened name keeps the extension and whole
    /// characters, and carries a mark of the whole name, so that two long names that begin
    /// alike are stored apart. Never fails.
    static QString safeName(const QString &name);
    /// Byte count and SHA-256 of the file at `path`, read one piece at a time. FileError when
    /// it cannot be opened or read.
    static Measurement measure(const QString &path);
    /// PairingFailure "文件校验失败，请重新传输。" unless the file at `path` has this file's
    /// size and digest; FileError passes through.
    void verify(const QString &path) const;
    /// A new file with a fresh id and the shown form of `name`, measured from `path`, added
    /// now, with normalised tags.
    static StudyFile fromContents(const QString &path, const QString &name, const QString &type,
                                  const QStringList &tags);

    /// The number of bytes a receipt of the computer proves for this file, from an answer to
    /// a request whose "X-Request" was `request`. PairingFailure
    /// "尚未收到已配对电脑的传输回执。" for anything but a valid receipt.
    qint64 verifyReceipt(int statusCode, const QString &receivedHeader, const QString &proofHeader,
                         const QString &request, const FileRecipient &recipient) const;

    static StudyFile fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const StudyFile &) const = default;
};

} // namespace kivora
