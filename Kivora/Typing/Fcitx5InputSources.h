#pragma once

#include "Kivora/Typing/InputSourceProvider.h"

#include <QDBusConnection>
#include <QHash>
#include <QTimer>

namespace kivora {

/// The input source of Fcitx 5: its current input method, read and switched through the
/// controller (org.fcitx.Fcitx5, org.fcitx.Fcitx.Controller1). Fcitx announces no switch,
/// so the current method is polled once a second.
class Fcitx5InputSources : public InputSourceProvider {
    Q_OBJECT

public:
    static constexpr const char *serviceName = "org.fcitx.Fcitx5";
    static constexpr int pollIntervalMs = 1000;

    explicit Fcitx5InputSources(const QDBusConnection &connection, QObject *parent = nullptr);

    Framework framework() const override { return Framework::Fcitx; }
    void refresh() override;
    std::optional<InputSource> sourceForLanguage(const QString &language) override;
    bool select(const InputSource &source) override;

private:
    QDBusMessage call(const QString &method, const QVariantList &arguments = {}) const;
    void poll();
    void applyCurrent(const QString &id);
    QString languageOf(const QString &id);
    void loadLanguages();
    QStringList groupMethods();

    QDBusConnection m_connection;
    QHash<QString, QString> m_languages;
    QTimer m_poll;
    bool m_pollPending = false;
};

} // namespace kivora
