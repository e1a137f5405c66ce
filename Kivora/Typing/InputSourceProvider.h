#pragma once

#include "Kivora/Typing/InputSource.h"

#include <QObject>

#include <optional>

namespace kivora {

/// Reads and selects the desktop's current keyboard input source. Main thread only.
/// The current source is kept as last read, because key capture asks for it on every key.
class InputSourceProvider : public QObject {
    Q_OBJECT

public:
    /// Which framework answers; the help text names the desktop's own menus.
    enum class Framework { Unknown, IBus, Fcitx };

    using QObject::QObject;

    virtual Framework framework() const = 0;
    /// An input source of `language` the user can switch to, if there is one.
    virtual std::optional<InputSource> sourceForLanguage(const QString &language) = 0;
    /// Makes `source` the current one; false when the framework refused.
    virtual bool select(const InputSource &source) = 0;

    /// The current source as last read; nothing when the framework is absent or silent.
    const std::optional<InputSource> &currentSource() const { return m_current; }

public slots:
    /// Reads the current source again (emits `currentSourceChanged` when it differs).
    virtual void refresh() = 0;

signals:
    void currentSourceChanged();

protected:
    /// Stores a freshly read source and tells listeners when it changed.
    void setCurrent(const std::optional<InputSource> &source);

private:
    std::optional<InputSource> m_current;
};

} // namespace kivora
