#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kivora {

class InputSourceProvider;

/// The state of the English input help: shown while the current keyboard input source is
/// a Chinese one, with a switch to an English source and the manual steps. Follows the
/// shared input-source provider and the application becoming active again.
class EnglishInputHelpModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool showSteps READ showSteps NOTIFY showStepsChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    /// "ibus", "fcitx" or "unknown": whose menus the steps describe.
    Q_PROPERTY(QString framework READ framework CONSTANT)

public:
    explicit EnglishInputHelpModel(QObject *parent = nullptr);

    bool isVisible() const { return m_visible; }
    bool showSteps() const { return m_showSteps; }
    bool failed() const { return m_failed; }
    QString framework() const;

    /// Shown when a current source exists and is Chinese; hiding also clears the steps.
    Q_INVOKABLE void refresh();
    /// Selects an English source; when there is none or it is refused, opens the steps
    /// with the failure line.
    Q_INVOKABLE void switchToEnglish();
    Q_INVOKABLE void toggleSteps();

signals:
    void visibleChanged();
    void showStepsChanged();
    void failedChanged();

private:
    bool currentIsChinese() const;
    void setVisible(bool value);
    void setShowSteps(bool value);
    void setFailed(bool value);

    InputSourceProvider &m_provider;
    bool m_visible = false;
    bool m_showSteps = false;
    bool m_failed = false;
};

} // namespace kivora
