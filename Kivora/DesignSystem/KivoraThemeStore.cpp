/*
 * Holds the chosen theme in memory and mirrors it to the user defaults. The saved value is read
 * once, at construction; after that, changes come in through `setKind`, which QML reaches by way
 * of the raw-value setter. Palettes are not stored but made from the current kind on each read.
 */
#include "Kivora/DesignSystem/KivoraThemeStore.h"

#include "Kivora/DesignSystem/DesignSystemLogging.h"
#include "Kivora/DesignSystem/QmlSingleton.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QThread>
#include <QVariantMap>

namespace kivora {

namespace {

KivoraThemeKind savedKind(const UserDefaults &defaults)
{
    const std::optional<QString> saved = defaults.optionalString(QString::fromLatin1(KivoraThemeStore::defaultsKey));
    if (!saved)
        return KivoraThemeKind::warmLight;
    // A missing entry and an unknown one both end in warmLight, so callers cannot tell them apart.
    return KivoraThemeKinds::fromRawValue(*saved).value_or(KivoraThemeKind::warmLight);
}

} // namespace

KivoraThemeStore &KivoraThemeStore::shared()
{
    // Made on first use and never deleted, so references to it stay valid until the process ends.
    static KivoraThemeStore *store = new KivoraThemeStore(UserDefaults::standard());
    return *store;
}

KivoraThemeStore *KivoraThemeStore::create(QQmlEngine *, QJSEngine *)
{
    return sharedForQml(shared());
}

KivoraThemeStore::KivoraThemeStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_kind(savedKind(defaults))
{
}

void KivoraThemeStore::setKind(KivoraThemeKind kind)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const bool changed = kind != m_kind;
    m_kind = kind;
    // Written even when the kind is the same: with an unknown value stored, the store starts in
    // warmLight, and picking warmLight must still replace that value. The write comes before the
    // signal, so handlers find the choice already passed to the defaults.
    m_defaults.set(QString::fromLatin1(defaultsKey), KivoraThemeKinds::rawValue(kind));
    if (changed)
        emit kindChanged();
}

void KivoraThemeStore::setKindRawValue(const QString &rawValue)
{
    const std::optional<KivoraThemeKind> kind = KivoraThemeKinds::fromRawValue(rawValue);
    if (!kind) {
        qCWarning(lcDesignSystem) << "No appearance theme is called" << rawValue;
        return;
    }
    setKind(*kind);
}

QVariantList KivoraThemeStore::allKinds()
{
    QVariantList kinds;
    for (KivoraThemeKind kind : KivoraThemeKinds::allCases()) {
        kinds.append(QVariantMap{
            {QStringLiteral("rawValue"), KivoraThemeKinds::rawValue(kind)},
            {QStringLiteral("symbol"), KivoraThemeKinds::pickerSymbol(kind)},
            {QStringLiteral("symbolColor"), KivoraThemeKinds::pickerSymbolColor(kind)},
            {QStringLiteral("shortTitle"), KivoraThemeKinds::shortTitle(kind)},
            {QStringLiteral("fullTitle"), KivoraThemeKinds::fullTitle(kind)},
        });
    }
    return kinds;
}

} // namespace kivora
