#pragma once

#include <QObject>

#include <memory>

namespace kivora {

class UserDefaults;

/// Whether the user asked for less motion: styles then change colours only, without
/// scaling or animating.
///
/// The desktop's own setting wins where it exists: GNOME's "enable-animations" of
/// "org.gnome.desktop.interface" (GSettings), followed live. Where that schema is not
/// installed the program's own setting "ui.reduceMotion" (a boolean in the user defaults,
/// off when missing) is used and followed instead.
class ReduceMotionSetting : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    static constexpr const char *defaultsKey = "ui.reduceMotion";
    static constexpr const char *desktopSchema = "org.gnome.desktop.interface";
    static constexpr const char *desktopKey = "enable-animations";

    /// The program's setting on the standard user defaults, made on first use.
    static ReduceMotionSetting &shared();

    /// Reads the desktop's `schemaId` when it is installed, else `defaults`.
    explicit ReduceMotionSetting(UserDefaults &defaults, const char *schemaId = desktopSchema,
                                 QObject *parent = nullptr);
    ~ReduceMotionSetting() override;

    bool reduceMotion() const { return m_reduceMotion; }
    /// Whether the value comes from the desktop rather than from the user defaults.
    bool followsDesktop() const;

signals:
    void reduceMotionChanged();

private:
    class DesktopSource;

    void update(bool reduceMotion);
    void readDefaults();

    UserDefaults &m_defaults;
    std::unique_ptr<DesktopSource> m_desktop;
    bool m_reduceMotion = false;
};

} // namespace kivora
