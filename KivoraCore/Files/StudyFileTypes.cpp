/*
 * Translates between files, type identifiers and MIME types through one ordered table that is
 * searched in both directions. A file's MIME type comes from Qt's database and is matched to an
 * identifier. The conformance checks go the other way, from identifier to MIME name, and then ask
 * the database about inheritance. An identifier outside the table conforms to nothing.
 */
#include "KivoraCore/Files/StudyFileTypes.h"

#include <QMimeDatabase>

#include <array>
#include <utility>

namespace kivora::StudyFileTypes {

namespace {

// Identifier → MIME type. The first identifier of a MIME type is the one given to new files.
constexpr std::array<std::pair<const char *, const char *>, 29> studyFileTypeTable{{
    {"public.png", "image/png"},
    {"public.jpeg", "image/jpeg"},
    {"public.heic", "image/heic"},
    {"com.compuserve.gif", "image/gif"},
    {"public.tiff", "image/tiff"},
    {"com.microsoft.bmp", "image/bmp"},
    {"org.webmproject.webp", "image/webp"},
    {"public.svg-image", "image/svg+xml"},
    {"public.image", "image/x-generic"},
    {"com.adobe.pdf", "application/pdf"},
    {"public.plain-text", "text/plain"},
    {"public.utf8-plain-text", "text/plain"},
    {"public.text", "text/plain"},
    {"public.rtf", "text/rtf"},
    {"public.html", "text/html"},
    {"net.daringfireball.markdown", "text/markdown"},
    {"public.comma-separated-values-text", "text/csv"},
    {"public.mpeg-4", "video/mp4"},
    {"com.apple.quicktime-movie", "video/quicktime"},
    {"public.mp3", "audio/mpeg"},
    {"com.apple.m4a-audio", "audio/mp4"},
    {"com.microsoft.word.doc", "application/msword"},
    {"org.openxmlformats.wordprocessingml.document",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"com.microsoft.excel.xls", "application/vnd.ms-excel"},
    {"org.openxmlformats.spreadsheetml.sheet", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"com.microsoft.powerpoint.ppt", "application/vnd.ms-powerpoint"},
    {"org.openxmlformats.presentationml.presentation",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"public.zip-archive", "application/zip"},
    {"public.data", "application/octet-stream"},
}};

// A `parent` ending in "/" stands for a whole family and is matched by prefix, so "image/" takes
// image/png. Otherwise the names must be equal or related in the database, as text/csv is to
// text/plain.
bool mimeInherits(const QString &identifier, const QString &parent)
{
    const QString name = mimeTypeName(identifier);
    if (name.isEmpty())
        return false;
    if (name == parent || (parent.endsWith(QLatin1Char('/')) && name.startsWith(parent)))
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForName(name);
    return type.isValid() && type.inherits(parent);
}

} // namespace

QString identifierOfFile(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // The exact type first, then the nearest general one the table lists (a C source is text).
    for (const auto &[identifier, mime] : studyFileTypeTable) {
        // Aliases count too, since the database may prefer another name than the table's. The
        // first hit wins, so text/plain gives "public.plain-text" and not "public.text".
        if (type.name() == QLatin1String(mime) || type.aliases().contains(QLatin1String(mime)))
            return QLatin1String(identifier);
    }
    // Table order decides between several ancestors: a type derived from text/markdown, itself
    // plain text, gets "public.plain-text" because that entry stands earlier.
    for (const auto &[identifier, mime] : studyFileTypeTable) {
        const QLatin1String general(mime);
        // File types in general descend from application/octet-stream, so a match with it tells
        // nothing; the fallback below gives the same "public.data".
        if (general != QLatin1String("application/octet-stream") && type.inherits(general))
            return QLatin1String(identifier);
    }
    return QStringLiteral("public.data");
}

// The way back is not always the same: "public.text" gives text/plain, which identifierOfFile
// turns into "public.plain-text". The comparison is exact, including case.
QString mimeTypeName(const QString &identifier)
{
    for (const auto &[known, mime] : studyFileTypeTable) {
        if (identifier == QLatin1String(known))
            return QLatin1String(mime);
    }
    return {};
}

bool conformsToImage(const QString &identifier)
{
    return mimeInherits(identifier, QStringLiteral("image/"));
}

bool conformsToPDF(const QString &identifier)
{
    return mimeInherits(identifier, QStringLiteral("application/pdf"));
}

bool conformsToText(const QString &identifier)
{
    return mimeInherits(identifier, QStringLiteral("text/plain"));
}

} // namespace kivora::StudyFileTypes
