/*
 * Turns the shared provider's stored source into three flags for the help: visible, steps open,
 * switch failed. Source changes and the application becoming active both end in refresh(), which
 * derives visibility and clears the other two flags when the help hides. The setters signal only
 * on a real change, so repeated refreshes are silent.
 */
#include "Kivora/Typing/EnglishInputHelpModel.h"

#include "Kivora/Typing/InputSources.h"

#include <QGuiApplication>

namespace kivora {

EnglishInputHelpModel::EnglishInputHelpModel(QObject *parent)
    : QObject(parent), m_provider(InputSources::shared())
{
    connect(&m_provider, &InputSourceProvider::currentSourceChanged, this, &EnglishInputHelpModel::refresh);
    // The source may have been changed in another application meanwhile.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        // The provider reads first because refresh() looks only at its stored source and would
        // otherwise judge the old one.
        m_provider.refresh();
        refresh();
    });
    refresh();
}

QString EnglishInputHelpModel::framework() const
{
    switch (m_provider.framework()) {
    case InputSourceProvider::Framework::IBus:
        return QStringLiteral("ibus");
    case InputSourceProvider::Framework::Fcitx:
        return QStringLiteral("fcitx");
    case InputSourceProvider::Framework::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

bool EnglishInputHelpModel::currentIsChinese() const
{
    const std::optional<InputSource> &source = m_provider.currentSource();
    return source && isChineseInputSource(*source);
}

void EnglishInputHelpModel::refresh()
{
    setVisible(currentIsChinese());
    if (!m_visible) {
        setShowSteps(false);
        setFailed(false);
    }
}

void EnglishInputHelpModel::switchToEnglish()
{
    // The help may be out of date by the time it is used; with no Chinese source current there is
    // nothing to switch.
    if (!currentIsChinese()) {
        refresh();
        return;
    }
    const std::optional<InputSource> english = m_provider.sourceForLanguage(QStringLiteral("en"));
    // All three conditions must hold; otherwise the failure flag is set and stays until refresh()
    // finds no Chinese source.
    if (english && !isChineseInputSource(*english) && m_provider.select(*english)) {
        refresh();
        return;
    }
    setFailed(true);
    setShowSteps(true);
}

void EnglishInputHelpModel::toggleSteps()
{
    setShowSteps(!m_showSteps);
}

void EnglishInputHelpModel::setVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    emit visibleChanged();
}

void EnglishInputHelpModel::setShowSteps(bool value)
{
    if (m_showSteps == value)
        return;
    m_showSteps = value;
    emit showStepsChanged();
}

void EnglishInputHelpModel::setFailed(bool value)
{
    if (m_failed == value)
        return;
    m_failed = value;
    emit failedChanged();
}

} // namespace kivora
