/*
 * Collects the links from the innermost outwards and prints them in reverse, so the root's own
 * path is empty text.
 */
#include "KivoraCore/Foundation/JsonPath.h"

#include <vector>

namespace kivora {

QString JsonPath::toString() const
{
    std::vector<const JsonPath *> links;
    for (const JsonPath *link = this; link->m_parent; link = link->m_parent)
        links.push_back(link);

    QString text;
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        const JsonPath &link = **it;
        if (link.m_index >= 0) {
            text += u'[' + QString::number(link.m_index) + u']';
        } else {
            // The first key takes no dot; after index 0, key "id" gives "[0].id".
            if (!text.isEmpty())
                text += u'.';
            text += link.m_key.toString();
        }
    }
    return text;
}

} // namespace kivora
