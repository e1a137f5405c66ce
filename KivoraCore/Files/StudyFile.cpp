#include "KivoraCore/Files/StudyFile.h"

#include "KivoraCore/FamilyCloud/NormalizedTags.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Crypto/Sha256Hasher.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kivora {

namespace {

const QString studyFileFallbackName = QStringLiteral("文件");

QString studyFileLastComponent(const QString &name)
{
    if (name == QLatin1String("/"))
        return name;
    QString trimmed = name;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString withoutControlAndFormat(const QString &text)
{
    QString kept;
    for (const char32_t scalar : text.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        if (category != QChar::Other_Control && category != QChar::Other_Format)
            kept.append(QString::fromUcs4(&scalar, 1));
    }
    return kept;
}

} // namespace

QString StudyFile::safeName(const QString &name)
{
    QString safe = withoutControlAndFormat(studyFileLastComponent(name));
    safe.replace(QLatin1Char(':'), QLatin1Char('-'));
    if (safe.isEmpty() || safe.startsWith(QLatin1Char('.')) || safe == QLatin1String("/"))
        return studyFileFallbackName;
    return safe;
}

StudyFile::Measurement StudyFile::measure(const QString &path)
{
    const FileDescriptor file = RegularFile::open(path, O_RDONLY);
    Crypto::Sha256Hasher hasher;
    QByteArray piece(measuringPiece, Qt::Uninitialized);
    Measurement measured;
    for (;;) {
        const ssize_t got = ::read(file.get(), piece.data(), size_t(piece.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError::fromErrno(QStringLiteral("read"), path, errno);
        }
        if (got == 0)
            break;
        measured.count += got;
        hasher.addData(piece.constData(), got);
    }
    measured.digest = hasher.finalize();
    return measured;
}

void StudyFile::verify(const QString &path) const
{
    const Measurement measured = measure(path);
    if (measured.count != size || measured.digest != digest)
        throw PairingFailure(QStringLiteral("文件校验失败，请重新传输。"));
}

StudyFile StudyFile::fromContents(const QString &path, const QString &name, const QString &type,
                                  const QStringList &tags)
{
    const Measurement measured = measure(path);
    return {QUuid::createUuid(), safeName(name), type, measured.count, measured.digest, Date::now(),
            normalizedTags(tags)};
}

StudyFile StudyFile::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"),       json.required<QString>("name"),     json.required<QString>("type"),
            json.required<qint64>("size"),    json.required<QByteArray>("digest"), json.required<Date>("added"),
            json.required<QStringList>("tags")};
}

QJsonValue StudyFile::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .set("type", type)
        .set("size", size)
        .set("digest", digest)
        .set("added", added)
        .set("tags", tags)
        .object();
}

} // namespace kivora
