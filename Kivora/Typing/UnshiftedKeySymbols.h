#pragma once

#include <QAbstractNativeEventFilter>
#include <QString>

#include <optional>

struct xkb_context;
struct xkb_keymap;

namespace kivora {

/// The first-level symbol of a physical key in the X server's current keymap: what the
/// key types with no modifier held, in the layout group of the event. Reads the keymap
/// through xkbcommon once and again after the server announces a new keyboard or map.
class UnshiftedKeySymbols : public QAbstractNativeEventFilter {
public:
    static UnshiftedKeySymbols &instance();
    ~UnshiftedKeySymbols() override;

    /// The key's text for X key code `keycode` with the core state `nativeModifiers`;
    /// nothing when there is no X keymap (another platform) or the key has no text.
    std::optional<QString> text(quint32 keycode, quint32 nativeModifiers);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    UnshiftedKeySymbols() = default;
    bool loadKeymap();
    void dropKeymap();

    xkb_context *m_context = nullptr;
    xkb_keymap *m_keymap = nullptr;
    bool m_unavailable = false;
    quint8 m_xkbEventBase = 0;
};

} // namespace kivora
