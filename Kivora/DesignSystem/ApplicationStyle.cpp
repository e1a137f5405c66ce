/*
 * Pushes the theme store's palette to the program's views, the application palette and the Quick
 * windows. The constructor sets the controls style and icon font, then applies the theme once
 * before following later changes. Windows that exist are reached by a loop, later ones through an
 * application-wide event filter.
 */
#include "Kivora/DesignSystem/ApplicationStyle.h"

#include "Kivora/DesignSystem/ControlsPalette.h"
#include "Kivora/DesignSystem/DesignSystemFonts.h"
#include "Kivora/DesignSystem/EnvironmentValues.h"
#include "Kivora/DesignSystem/KivoraThemeStore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>

namespace kivora {

ApplicationStyle::ApplicationStyle(KivoraThemeStore &themes, EnvironmentValues &environment, QObject *parent)
    : QObject(parent), m_themes(themes), m_environment(environment)
{
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    DesignSystemFonts::loadIconFont();
    applyTheme();
    connect(&m_themes, &KivoraThemeStore::kindChanged, this, &ApplicationStyle::applyTheme);
    // Windows made later take the theme when they are first shown.
    qApp->installEventFilter(this);
}

bool ApplicationStyle::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees events of every object in the application, hence the cast. Returning false
    // lets the Show event go on to its window.
    if (event->type() == QEvent::Show) {
        if (auto *window = qobject_cast<QQuickWindow *>(watched))
            applyTo(*window);
    }
    return false;
}

void ApplicationStyle::applyTheme()
{
    m_environment.setKivoraPalette(m_themes.palette());
    QGuiApplication::setPalette(ControlsPalette::of(m_themes.palette()));
    // Includes windows that are currently hidden.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quickWindow = qobject_cast<QQuickWindow *>(window))
            applyTo(*quickWindow);
    }
}

void ApplicationStyle::applyTo(QQuickWindow &window) const
{
    ControlsPalette::applyTo(window, m_themes.palette());
}

} // namespace kivora
