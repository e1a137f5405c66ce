/*
 * Decides whether a source is Chinese from its language code, and supplies that code from the name
 * when a framework gives none.
 */
#include "Kivora/Typing/InputSource.h"

#include <QStringList>

namespace kivora {

QString InputSource::languageFromName(const QString &id)
{
    static const QStringList chineseMethods{QStringLiteral("pinyin"), QStringLiteral("shuangpin"),
                                            QStringLiteral("wubi"),   QStringLiteral("rime"),
                                            QStringLiteral("chewing"), QStringLiteral("zhuyin"),
                                            QStringLiteral("cangjie"), QStringLiteral("quick")};
    // Lower case plus a substring search lets "Rime" and "libpinyin" both give "zh"; "keyboard-us"
    // gives an empty string, which counts as not Chinese.
    const QString name = id.toLower();
    for (const QString &method : chineseMethods) {
        if (name.contains(method))
            return QStringLiteral("zh");
    }
    return {};
}

bool isChineseInputSource(const InputSource &source)
{
    return source.language.startsWith(QLatin1String("zh"));
}

} // namespace kivora
