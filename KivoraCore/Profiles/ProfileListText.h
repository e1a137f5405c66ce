#pragma once

#include "KivoraCore/Profiles/ChildProfile.h"

#include <QByteArray>
#include <QList>

#include <vector>

namespace kivora {

/// The text of the profile list's file: the compact JSON array of the profiles, the same
/// bytes Json::serialize gives for the whole list. Each profile's text is kept from the last
/// list and made again only for a profile that changed, so linking a household's children
/// one at a time encodes each child once instead of the whole list at every link.
class ProfileListText {
public:
    QByteArray of(const QList<ChildProfile> &profiles);

private:
    struct Entry {
        ChildProfile profile;
        QByteArray text;
    };

    /// The kept text of `profile` when it is unchanged, otherwise its new text.
    QByteArray textOf(const ChildProfile &profile) const;

    /// The profiles of the last list with their texts.
    std::vector<Entry> m_entries;
};

} // namespace kivora
