#pragma once

#include <QObject>

namespace kivora {

/// Return and Enter press the focused button, as Space does: Qt Quick's buttons take only
/// Space, where a desktop program's buttons take both. Watches the key events the
/// application delivers to its Qt Quick items; a button that handles Space itself (with a
/// `Keys` handler) gets the press as Space too, so it acts once. A focused button takes
/// Return before any window-wide shortcut of that key does. Return with a modifier
/// (Ctrl+Return, say) stays a shortcut of its own. GUI thread, one per run.
class ReturnKeyButtons : public QObject {
    Q_OBJECT

public:
    explicit ReturnKeyButtons(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace kivora
