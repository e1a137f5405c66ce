/*
 * Keeps one sentence for each set-aside path in the settings and joins those whose item still
 * exists, in the order of their paths.
 */
#include "KivoraCore/VideoCache/CacheSetAsideNotice.h"

#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QFileInfo>
#include <QStringList>

namespace kivora {

CacheSetAsideNotice::CacheSetAsideNotice(UserDefaults &settings)
    : m_settings(settings)
{
}

void CacheSetAsideNotice::keep(const CacheSetAsideItem &item)
{
    QVariantMap notices = m_settings.dictionary(noticesKey);
    // A second sentence for the same path replaces the first.
    notices.insert(item.path, item.sentence);
    m_settings.set(noticesKey, notices);
}

QString CacheSetAsideNotice::text() const
{
    QStringList sentences;
    const QVariantMap notices = m_settings.dictionary(noticesKey);
    for (auto notice = notices.cbegin(); notice != notices.cend(); ++notice) {
        // Only hides the sentence: its entry stays stored until dismiss, and shows again if the
        // path reappears.
        if (QFileInfo::exists(notice.key()))
            sentences.append(notice.value().toString());
    }
    return sentences.join(u'\n');
}

void CacheSetAsideNotice::dismiss()
{
    m_settings.remove(noticesKey);
}

} // namespace kivora
