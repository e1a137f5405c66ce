/*
 * Tracks whether motion should be reduced, from one of two sources picked at construction. If the
 * desktop's GSettings schema has the key, its value is followed, inverted, since the key says
 * whether animations are enabled. Otherwise the program's own user default is read and watched.
 * Changes from either source pass through `update`, which drops repeats before it signals.
 */
#include "Kivora/DesignSystem/ReduceMotionSetting.h"

#include "KivoraPlatform/Defaults/UserDefaults.h"

// GLib's headers use "signals" as a field name; Qt defines it as a macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <functional>

namespace kivora {

/// One GSettings object on the desktop schema; reports every change of the key.
class ReduceMotionSetting::DesktopSource {
public:
    /// Nothing when the schema or its key is not installed (GSettings would abort on it).
    static std::unique_ptr<DesktopSource> open(const char *schemaId, std::function<void()> onChange)
    {
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        if (!source)
            return nullptr;
        GSettingsSchema *schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
        if (!schema)
            return nullptr;
        // The schema is looked up just for this test; `g_settings_new` finds it again by its id,
        // so the reference is released at once.
        const bool hasKey = g_settings_schema_has_key(schema, desktopKey);
        g_settings_schema_unref(schema);
        if (!hasKey)
            return nullptr;
        return std::unique_ptr<DesktopSource>(new DesktopSource(schemaId, std::move(onChange)));
    }

    ~DesktopSource()
    {
        // The handler holds a bare pointer to this object, so it is disconnected before the
        // settings are released, in case something else still references them.
        g_signal_handler_disconnect(m_settings, m_handler);
        g_object_unref(m_settings);
    }

    bool animationsEnabled() const { return g_settings_get_boolean(m_settings, desktopKey); }

private:
    DesktopSource(const char *schemaId, std::function<void()> onChange)
        : m_settings(g_settings_new(schemaId)), m_onChange(std::move(onChange))
    {
        // The detail after "changed::" limits the signal to this one key.
        const QByteArray signal = QByteArray("changed::") + desktopKey;
        m_handler = g_signal_connect(m_settings, signal.constData(), G_CALLBACK(&DesktopSource::changed), this);
    }

    static void changed(GSettings *, gchar *, gpointer self) { static_cast<DesktopSource *>(self)->m_onChange(); }

    GSettings *m_settings;
    std::function<void()> m_onChange;
    gulong m_handler = 0;
};

ReduceMotionSetting &ReduceMotionSetting::shared()
{
    static ReduceMotionSetting *setting = new ReduceMotionSetting(UserDefaults::standard());
    return *setting;
}

ReduceMotionSetting::ReduceMotionSetting(UserDefaults &defaults, const char *schemaId, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    m_desktop = DesktopSource::open(schemaId, [this] { update(!m_desktop->animationsEnabled()); });
    if (m_desktop) {
        // This read has a second use: GSettings reports changes of a key only once it has been
        // read with a handler connected, and `open` has just connected it. The field is set
        // directly, so construction emits nothing.
        m_reduceMotion = !m_desktop->animationsEnabled();
        // With a desktop source the user default is neither read nor watched.
        return;
    }
    m_reduceMotion = m_defaults.boolValue(QString::fromLatin1(defaultsKey));
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key == QLatin1String(defaultsKey))
            readDefaults();
    });
}

// Defined here, where DesktopSource is a complete type, as deleting it requires.
ReduceMotionSetting::~ReduceMotionSetting() = default;

bool ReduceMotionSetting::followsDesktop() const
{
    return m_desktop != nullptr;
}

void ReduceMotionSetting::readDefaults()
{
    update(m_defaults.boolValue(QString::fromLatin1(defaultsKey)));
}

void ReduceMotionSetting::update(bool reduceMotion)
{
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    emit reduceMotionChanged();
}

} // namespace kivora
