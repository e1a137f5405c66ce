#include "Kivora/ParentAccess/LearningLockCover.h"

#include <QCloseEvent>
#include <QPainter>
#include <QScreen>

namespace kivora {

LearningLockCover::LearningLockCover(QScreen *screen)
{
    setObjectName(QStringLiteral("learningLockCover"));
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setScreen(screen);
    setGeometry(screen->geometry());
    const QSize fixedSize = screen->geometry().size();
    setMinimumSize(fixedSize);
    setMaximumSize(fixedSize);
}

void LearningLockCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(), size()), Qt::black);
}

void LearningLockCover::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

} // namespace kivora
