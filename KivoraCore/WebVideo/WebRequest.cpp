/*
 * Looks up and replaces header fields in a request's list, which may hold one name several times.
 */
#include "KivoraCore/WebVideo/WebRequest.h"

namespace kivora {

// The first match wins; a field with an empty value still counts as found.
std::optional<QByteArray> WebRequest::header(const QByteArray &name) const
{
    for (const auto &[field, value] : headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

void WebRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    headers.removeIf([&](const QPair<QByteArray, QByteArray> &field) {
        return field.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    headers.append({name, value});
}

} // namespace kivora
