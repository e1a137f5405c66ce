#pragma once

#include <QObject>

class QQuickWindow;

namespace kivora {

class EnvironmentValues;
class KivoraThemeStore;

/// The one place where the chosen theme reaches every view: the palette that the
/// program's own views read (`EnvironmentValues`), the colours of every Qt Quick window
/// (its dialogs, menus, menu bar and tooltips inherit them) and of the widgets (the status
/// menu) follow the theme store, for windows shown later too. Also pins the Fusion style,
/// whose controls draw from those colours, and loads the icon font from the resources.
/// GUI thread, one per run.
class ApplicationStyle : public QObject {
    Q_OBJECT

public:
    /// Make it before the first QML window (the style is read at the first import).
    ApplicationStyle(KivoraThemeStore &themes, EnvironmentValues &environment, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTheme();
    void applyTo(QQuickWindow &window) const;

    KivoraThemeStore &m_themes;
    EnvironmentValues &m_environment;
};

} // namespace kivora
