#pragma once

#include <QRasterWindow>

class QScreen;

namespace kivora {

/// A black, frameless window over the whole of one screen, kept above other windows, that
/// takes no focus: it hides that screen while the learning lock holds the learning window
/// on another one. GUI thread.
class LearningLockCover : public QRasterWindow {
    Q_OBJECT

public:
    /// A cover fitted to `screen`; not shown yet.
    explicit LearningLockCover(QScreen *screen);

protected:
    void paintEvent(QPaintEvent *event) override;
    /// Stays while the lock holds, whoever asks it to close; the lock removes it.
    void closeEvent(QCloseEvent *event) override;
};

} // namespace kivora
