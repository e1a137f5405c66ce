/*
 * Joins the profiles' JSON texts into one array, reusing the text of a profile equal to one in the
 * last list. An empty list gives "[]".
 */
#include "KivoraCore/Profiles/ProfileListText.h"

#include "KivoraCore/Foundation/JsonSerialization.h"

#include <algorithm>

namespace kivora {

QByteArray ProfileListText::of(const QList<ChildProfile> &profiles)
{
    std::vector<Entry> entries;
    entries.reserve(std::size_t(profiles.size()));
    QByteArray text("[");
    for (const ChildProfile &profile : profiles) {
        if (!entries.empty())
            text += ',';
        Entry entry{profile, textOf(profile)};
        text += entry.text;
        entries.push_back(std::move(entry));
    }
    text += ']';
    // Replaced only after the loop, because textOf still searches the last list's entries;
    // profiles no longer listed drop out here.
    m_entries = std::move(entries);
    return text;
}

QByteArray ProfileListText::textOf(const ChildProfile &profile) const
{
    const auto kept = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                   [&profile](const Entry &entry) { return entry.profile == profile; });
    return kept != m_entries.cend() ? kept->text : Json::serialize(profile.toJson());
}

} // namespace kivora
