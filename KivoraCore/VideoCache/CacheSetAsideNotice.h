#pragma once

#include "KivoraCore/VideoCache/VideoCacheServices.h"

#include <QString>

namespace kivora {

class UserDefaults;

/// The parents' notice of what openings of the video cache set aside (an item it could not
/// read, moved to "Set aside"): the opening's sentence for each item stays in the settings
/// until the parent dismisses the notice, or until the item is no longer where it was set
/// aside (the parent removed it). The notice tells and limits nothing else, so the
/// settings hold it plainly.
///
/// GUI thread; looks at the items at each call.
class CacheSetAsideNotice {
public:
    /// The settings key of the waiting sentences, by the path of their item.
    static inline const QString noticesKey = QStringLiteral("videoCache.setAsideNotices");

    explicit CacheSetAsideNotice(UserDefaults &settings);

    /// Keeps an item an opening set aside until the notice is dismissed.
    void keep(const CacheSetAsideItem &item);
    /// The waiting sentences, one a line; empty when none waits.
    QString text() const;
    /// Forgets every waiting sentence.
    void dismiss();

private:
    UserDefaults &m_settings;
};

} // namespace kivora
