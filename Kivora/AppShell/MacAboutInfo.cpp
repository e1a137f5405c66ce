/*
 * Keeps the product web site built from the host setting and rebuilds it when that setting
 * changes, so the links follow without a restart.
 */
#include "Kivora/AppShell/MacAboutInfo.h"

#include "Kivora/DesignSystem/QmlSingleton.h"
#include "KivoraCore/Diagnostics/MacDiagnostics.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

namespace kivora {

MacAboutInfo &MacAboutInfo::shared()
{
    // Made on first use and never deleted, so the returned reference stays valid until the process
    // ends.
    static MacAboutInfo *info = new MacAboutInfo(AppBundleInfo::main(), UserDefaults::standard(),
                                                 &MacDiagnostics::shared());
    return *info;
}

MacAboutInfo *MacAboutInfo::create(QQmlEngine *, QJSEngine *)
{
    return sharedForQml(shared());
}

MacAboutInfo::MacAboutInfo(const AppBundleInfo &bundle, UserDefaults &defaults, MacDiagnostics *diagnostics,
                           QObject *parent)
    : QObject(parent)
    , m_bundle(bundle)
    , m_defaults(defaults)
    , m_website(ProductWebsite::fromDefaults(defaults))
    , m_diagnostics(diagnostics)
{
    if (m_diagnostics)
        sharedForQml(*m_diagnostics);
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key != QLatin1String(ProductWebsite::hostKey))
            return;
        // Replaced before the signal, because bindings read both links again as soon as it is
        // emitted.
        m_website = ProductWebsite::fromDefaults(m_defaults);
        emit websiteChanged();
    });
}

QObject *MacAboutInfo::diagnostics() const
{
    return m_diagnostics;
}

} // namespace kivora
