#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>

namespace kivora::test {

class ScreenReader;

/// Hears what the programs on an accessibility bus tell a screen reader of their changes,
/// as a reader listening for them would: an object shown, a name that changed, text put into
/// an object. Each is kept with the role and the name its object has when it is heard. The
/// listener is registered with the bus's registry, so the programs send these events from
/// then on. GUI thread; events arrive while the test's event loop runs.
class ScreenReaderEvents : public QObject {
    Q_OBJECT

public:
    /// One event a reader heard.
    struct Heard {
        /// "showing", "name" or "text".
        QString kind;
        QString role;
        /// The object's name when the event was heard; for "text", the text put in.
        QString name;
    };

    /// Listens on the bus `reader` reads.
    explicit ScreenReaderEvents(ScreenReader &reader);
    ~ScreenReaderEvents() override;

    const QList<Heard> &heard() const { return m_heard; }
    void clear() { m_heard.clear(); }
    /// Whether a reader was told `text` since the last `clear`: a notification shown with
    /// it as its name, or text containing it put into an object.
    bool told(const QString &text) const;
    /// The texts of every notification shown since the last `clear`, in order.
    QStringList notifications() const;

private slots:
    void receive(const QDBusMessage &message);

private:
    QString ask(const QDBusMessage &event, const QString &method) const;

    QDBusConnection m_bus;
    QList<Heard> m_heard;
};

} // namespace kivora::test
