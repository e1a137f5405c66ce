#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

namespace kivora {

/// A move a screen's QML leave guard was asked about. Call `proceed()` to let it happen
/// (now or after the child answered); drop it to refuse. Only the first call counts, and
/// only while the history still stands where the move started.
class HistoryMove : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Moves come from a navigator.")

public:
    explicit HistoryMove(std::function<void()> proceed, QObject *parent = nullptr)
        : QObject(parent), m_proceed(std::move(proceed))
    {
    }

    Q_INVOKABLE void proceed() { m_proceed(); }

private:
    std::function<void()> m_proceed;
};

} // namespace kivora
