#pragma once

#include "Kivora/Typing/InputSourceProvider.h"

#include <QDBusConnection>

namespace kivora {

/// The input source of IBus: its global engine, read and switched over IBus's own bus
/// (org.freedesktop.IBus), followed through the GlobalEngineChanged signal.
class IBusInputSources : public InputSourceProvider {
    Q_OBJECT

public:
    static constexpr const char *serviceName = "org.freedesktop.IBus";

    /// Talks to the IBus daemon on `connection` and reads the current engine.
    explicit IBusInputSources(const QDBusConnection &connection, QObject *parent = nullptr);

    Framework framework() const override { return Framework::IBus; }
    void refresh() override;
    std::optional<InputSource> sourceForLanguage(const QString &language) override;
    bool select(const InputSource &source) override;

private:
    QDBusMessage call(const QString &method, const QVariantList &arguments) const;
    QDBusMessage property(const QString &name) const;

    QDBusConnection m_connection;
};

} // namespace kivora
