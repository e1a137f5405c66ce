/*
 * Keeps the version texts in a map and derives the display line and a comparable number from them.
 * The running program's map is filled once from build macros; the constructor takes any other map.
 */
#include "Kivora/AppShell/AppBundleInfo.h"

namespace kivora {

namespace {

const QString missingValue = QStringLiteral("—");

QVariantMap builtInDictionary()
{
    QVariantMap info;
    const QString shortVersion = QStringLiteral(KIVORA_SHORT_VERSION);
    const QString buildVersion = QStringLiteral(KIVORA_BUILD_VERSION);
    // An empty macro leaves its key out, so text() answers with the dash instead of an empty
    // string.
    if (!shortVersion.isEmpty())
        info.insert(QString::fromLatin1(AppBundleInfo::shortVersionKey), shortVersion);
    if (!buildVersion.isEmpty())
        info.insert(QString::fromLatin1(AppBundleInfo::buildVersionKey), buildVersion);
    return info;
}

} // namespace

const AppBundleInfo &AppBundleInfo::main()
{
    static const AppBundleInfo info(builtInDictionary());
    return info;
}

AppBundleInfo::AppBundleInfo(const QVariantMap &infoDictionary) : m_info(infoDictionary) {}

QString AppBundleInfo::text(const char *key) const
{
    const QVariant value = m_info.value(QString::fromLatin1(key));
    // Nothing is converted: a build number stored as the integer 5 also reads as the dash.
    if (value.typeId() != QMetaType::QString)
        return missingValue;
    return value.toString();
}

QString AppBundleInfo::versionLine() const
{
    return QStringLiteral("独立版") + QStringLiteral(" · 版本 ") + shortVersion() + QStringLiteral(" · 构建号 ") +
           buildVersion();
}

QVersionNumber AppBundleInfo::version() const
{
    const QString version = shortVersion();
    // The whole text must be numeric: "1.4.0" parses to its end at 5, but "1.4.0-beta" stops at 5
    // of 10 characters and gives a null version, as the dash does.
    qsizetype suffix = 0;
    const QVersionNumber number = QVersionNumber::fromString(version, &suffix);
    return suffix == version.size() ? number : QVersionNumber();
}

} // namespace kivora
