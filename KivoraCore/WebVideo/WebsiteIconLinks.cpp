/*
 * Extracts icon addresses from a page's HTML with libxml2. The text is parsed into a tree, XPath
 * queries find the head's links and its base element, and each link is then filtered by its
 * relation and its resolved address. The owning pointer types free the tree, the query context and
 * the results on every way out.
 */
#include "KivoraCore/WebVideo/WebsiteIconLinks.h"

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace kivora::WebsiteIconLinks {

namespace {

using HtmlDocument = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;
using XPathContext = std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)>;
using XPathResult = std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)>;

// A missing attribute gives an empty text. The library returns a copy that has to be freed here.
QString attributeText(xmlNodePtr node, const char *name)
{
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    const QString text = value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : QString();
    xmlFree(value);
    return text;
}

XPathResult query(xmlXPathContextPtr context, const char *expression)
{
    return XPathResult(xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression), context),
                       xmlXPathFreeObject);
}

QUrl baseAddress(xmlXPathContextPtr context, const QUrl &pageAddress)
{
    const XPathResult base = query(context, "//head/base/@href");
    if (!base || !base->nodesetval || base->nodesetval->nodeNr == 0)
        return pageAddress;
    xmlChar *text = xmlNodeGetContent(base->nodesetval->nodeTab[0]);
    const QUrl given(QString::fromUtf8(reinterpret_cast<const char *>(text)));
    xmlFree(text);
    const QUrl resolved = pageAddress.resolved(given);
    return given.isValid() && resolved.isValid() ? resolved : pageAddress;
}

// Compares whole words, so "Shortcut Icon" matches while "mask-icon" does not.
bool isIconLink(xmlNodePtr link)
{
    const QStringList tokens = attributeText(link, "rel").toLower().split(QRegularExpression(QStringLiteral("\\s+")),
                                                                           Qt::SkipEmptyParts);
    return tokens.contains(QStringLiteral("icon")) || tokens.contains(QStringLiteral("apple-touch-icon"));
}

} // namespace

std::optional<QList<QUrl>> candidates(const QByteArray &html, const QUrl &pageAddress)
{
    // Lenient parsing that never reaches the network; entities are not substituted.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    HtmlDocument document(htmlReadMemory(html.constData(), int(html.size()), nullptr, nullptr, options), xmlFreeDoc);
    if (!document)
        return std::nullopt;
    // Declared after the document, so it is freed first; it refers to the tree, as do the query
    // results.
    XPathContext context(xmlXPathNewContext(document.get()), xmlXPathFreeContext);
    if (!context)
        return std::nullopt;
    const XPathResult links = query(context.get(), "//head/link[@href and @rel]");
    if (!links)
        return std::nullopt;
    const QUrl base = baseAddress(context.get(), pageAddress);
    QList<QUrl> found;
    // A query without matches may carry no node set at all.
    const int count = links->nodesetval ? links->nodesetval->nodeNr : 0;
    for (int index = 0; index < count; ++index) {
        xmlNodePtr link = links->nodesetval->nodeTab[index];
        if (!isIconLink(link))
            continue;
        // The link's own text is checked too: an empty one would resolve to the base address and
        // pass as an icon.
        const QUrl href(attributeText(link, "href"));
        const QUrl address = base.resolved(href);
        if (!href.isValid() || !address.isValid() || address.scheme() != u"https" || !address.userName().isEmpty()
            || !address.password().isEmpty())
            continue;
        found.append(address);
    }
    return found;
}

} // namespace kivora::WebsiteIconLinks
