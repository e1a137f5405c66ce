/*
 * Checks where the reduce-motion state comes from: the program's own preference when the desktop's
 * settings schema is not found, the desktop's animation switch when it is. Both tests make a
 * UserDefaults in a temporary folder, build a ReduceMotionSetting over it, change one source and
 * wait for the setting to follow. The desktop test asks for the schema first and skips without it,
 * because g_settings_new aborts the process on an unknown schema.
 */
#include "Kivora/DesignSystem/ReduceMotionSetting.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/support/TestRegistry.h"

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

bool desktopSchemaInstalled()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    // TRUE searches the parent sources too. The default source itself is null where no compiled
    // schemas are found.
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, ReduceMotionSetting::desktopSchema, TRUE)
                                     : nullptr;
    if (schema)
        g_settings_schema_unref(schema);
    return schema != nullptr;
}

void setDesktopAnimations(bool enabled)
{
    GSettings *settings = g_settings_new(ReduceMotionSetting::desktopSchema);
    g_settings_set_boolean(settings, ReduceMotionSetting::desktopKey, enabled);
    // GSettings queues its writes; syncing waits until they have reached the backend.
    g_settings_sync();
    g_object_unref(settings);
}

} // namespace

// Runs with GSETTINGS_BACKEND=memory, so the desktop's real settings are never touched.
class ReduceMotionSettingTest : public QObject {
    Q_OBJECT

private slots:
    void withoutTheDesktopSchemaTheProgramSettingIsFollowed()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("preferences.json")));
        ReduceMotionSetting setting(defaults, "org.kivora.test.NoSuchSchema");
        QVERIFY(!setting.followsDesktop());
        QVERIFY(!setting.reduceMotion());

        QSignalSpy changes(&setting, &ReduceMotionSetting::reduceMotionChanged);
        defaults.set(QString::fromLatin1(ReduceMotionSetting::defaultsKey), true);
        QTRY_VERIFY(setting.reduceMotion());
        QCOMPARE(changes.size(), 1);

        // An unrelated key changes as well, and the count of 2 below shows that it raises no
        // signal.
        defaults.set(QStringLiteral("ui.appearanceTheme"), QStringLiteral("cozyNight"));
        defaults.remove(QString::fromLatin1(ReduceMotionSetting::defaultsKey));
        QTRY_VERIFY(!setting.reduceMotion());
        QCOMPARE(changes.size(), 2);
    }

    void theDesktopSettingWinsAndIsFollowedLive()
    {
        if (!desktopSchemaInstalled())
            QSKIP("GNOME's interface schema is not installed");
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("preferences.json")));
        defaults.set(QString::fromLatin1(ReduceMotionSetting::defaultsKey), true);
        setDesktopAnimations(true);

        // The preference asks for less motion while the desktop allows animations, so a false
        // result shows which of them wins.
        ReduceMotionSetting setting(defaults);
        QVERIFY(setting.followsDesktop());
        QVERIFY(!setting.reduceMotion());

        setDesktopAnimations(false);
        QTRY_VERIFY(setting.reduceMotion());
        setDesktopAnimations(true);
        QTRY_VERIFY(!setting.reduceMotion());
    }
};

KIVORA_REGISTER_TEST(ReduceMotionSettingTest)
#include "ReduceMotionSettingTest.moc"
