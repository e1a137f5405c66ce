#include "Kivora/AppShell/MacAboutInfo.h"

#include "Kivora/DesignSystem/QmlSingleton.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"


namespace kivora {

MacAboutInfo &MacAboutInfo::shared()
{
    static MacAboutInfo *info = new MacAboutInfo(AppBundleInfo::main(), UserDefaults::standard());
    return *info;
}

MacAboutInfo *MacAboutInfo::create(QQmlEngine *, QJSEngine *)
{
    return sharedForQml(shared());
}

MacAboutInfo::MacAboutInfo(const AppBundleInfo &bundle, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_bundle(bundle), m_defaults(defaults), m_website(ProductWebsite::fromDefaults(defaults))
{
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key != QLatin1String(ProductWebsite::hostKey))
            return;
        m_website = ProductWebsite::fromDefaults(m_defaults);
        emit websiteChanged();
    });
}

} // namespace kivora
