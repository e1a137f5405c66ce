/*
 * Describes a study file by its cleaned name, size and SHA-256 digest, and later checks a file on
 * disk against that description. A single reading loop yields size and digest together;
 * fromContents stores them in a new record and verify runs the same loop to compare. Names pass
 * through two stages: shownName cleans them, and safeName also shortens the result when it is too
 * long in UTF-8. The JSON functions carry the same seven values in both directions, so their keys
 * must stay in step.
 */
#include "KivoraCore/Files/StudyFile.h"

#include "KivoraCore/FamilyCloud/NormalizedTags.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Crypto/Sha256Hasher.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/RegularFile.h"

#include <QTextBoundaryFinder>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kivora {

namespace {

const QString studyFileFallbackName = QStringLiteral("文件");

// "a/b/" gives "b". A name of several slashes is trimmed to "/" and ends up empty, which shownName
// replaces by the fallback name.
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
    // Whole code points are judged, so a character outside the 16-bit range is not split into
    // surrogates. Zero-width joiners are format characters and go as well, which breaks a joined
    // emoji into its parts.
    for (const char32_t scalar : text.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        if (category != QChar::Other_Control && category != QChar::Other_Format)
            kept.append(QString::fromUcs4(&scalar, 1));
    }
    return kept;
}

qsizetype utf8Bytes(QStringView text)
{
    return text.toUtf8().size();
}

// The longest start of `text` that ends between two characters (grapheme clusters) and has
// at most `budget` bytes of UTF-8.
QString leadingCharacters(const QString &text, qsizetype budget)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        // With a budget of 7, "文件夹" adds up to 3, 6 and then 9 bytes, so the first two characters
        // stay.
        bytes += utf8Bytes(QStringView(text).mid(kept, next - kept));
        if (bytes > budget)
            break;
        kept = next;
    }
    return text.left(kept);
}

// `name` within StudyFile::storedNameBytes: its start, a mark made from the whole name and
// its extension (when the extension is of a usual length).
QString shortenedStoredName(const QString &name)
{
    constexpr qsizetype extensionBytes = 32;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot > 0 ? name.mid(dot) : QString();
    // A longer ending, counted with its dot, is treated as part of the stem and may be cut.
    if (utf8Bytes(extension) > extensionBytes)
        extension.clear();
    const QString stem = extension.isEmpty() ? name : name.left(dot);
    // The hash covers the whole name, so long names that differ only in the part cut off still get
    // different marks, barring a collision of these 8 digits.
    const QString mark =
        QLatin1Char('~') + QString::fromLatin1(Crypto::sha256(name.toUtf8()).toHex().left(8));
    // The mark takes 9 bytes; with ".pdf" the stem gets 13 bytes less than the limit.
    const qsizetype budget = StudyFile::storedNameBytes - utf8Bytes(mark) - utf8Bytes(extension);
    return leadingCharacters(stem, budget) + mark + extension;
}

} // namespace

QString StudyFile::shownName(const QString &name)
{
    QString safe = withoutControlAndFormat(studyFileLastComponent(name));
    safe.replace(QLatin1Char(':'), QLatin1Char('-'));
    // Tested after the cleaning, because removing an invisible first character can bring a dot to
    // the front. Names such as ".." therefore end as the fallback too.
    if (safe.isEmpty() || safe.startsWith(QLatin1Char('.')) || safe == QLatin1String("/"))
        return studyFileFallbackName;
    return safe;
}

QString StudyFile::safeName(const QString &name)
{
    const QString shown = shownName(name);
    return utf8Bytes(shown) <= storedNameBytes ? shown : shortenedStoredName(shown);
}

StudyFile::Measurement StudyFile::measure(const QString &path)
{
    const FileDescriptor file = RegularFile::open(path, O_RDONLY);
    Crypto::Sha256Hasher hasher;
    QByteArray piece(measuringPiece, Qt::Uninitialized);
    Measurement measured;
    for (;;) {
        const ssize_t got = ::read(file.get(), piece.data(), size_t(piece.size()));
        // A signal can interrupt the read before any byte arrives; the same piece is then asked
        // for again.
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError::fromErrno(QStringLiteral("read"), path, errno);
        }
        if (got == 0)
            break;
        measured.count += got;
        // Only the bytes just read are hashed; the rest of the buffer is uninitialised or left
        // from an earlier piece.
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
    // Each call makes a new id, so the same contents added twice give two records with equal
    // digests. The name is cleaned but not shortened here.
    return {QUuid::createUuid(), shownName(name), type, measured.count, measured.digest, Date::now(),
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
