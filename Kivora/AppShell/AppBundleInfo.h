#pragma once

#include <QString>
#include <QVariantMap>
#include <QVersionNumber>

namespace kivora {

/// The program's information dictionary: "CFBundleShortVersionString" (the version people
/// see, e.g. "1.4.0") and "CFBundleVersion" (the build number), set by the build.
class AppBundleInfo {
public:
    static constexpr const char *shortVersionKey = "CFBundleShortVersionString";
    static constexpr const char *buildVersionKey = "CFBundleVersion";

    /// The running program's dictionary.
    static const AppBundleInfo &main();

    explicit AppBundleInfo(const QVariantMap &infoDictionary);

    /// The version text, or "—" when the key is missing or not a string.
    QString shortVersion() const { return text(shortVersionKey); }
    /// The build number text, or "—" when the key is missing or not a string.
    QString buildVersion() const { return text(buildVersionKey); }
    /// "独立版 · 版本 <version> · 构建号 <build>".
    QString versionLine() const;
    /// The version as numbers for comparisons; null when there is none.
    QVersionNumber version() const;

private:
    QString text(const char *key) const;

    QVariantMap m_info;
};

} // namespace kivora
