// A stand-in IBus daemon or Fcitx 5 controller for the tests, on the bus given:
//   fake_input_method_service ibus|fcitx <bus address> [no-english]
// It knows a pinyin and (unless "no-english") a US keyboard source, starts on pinyin,
// and lets the test switch the source "elsewhere" through
// /control com.veltrin.kivora.test.FakeInputMethod.SetCurrent(s). Prints "ready" once
// its names are registered.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTextStream>

#include <cstdio>

namespace {

struct Source {
    QString id;
    QString language;
};

// Fcitx's AvailableInputMethods element (ssssssb) and InputMethodGroupInfo item (ss).
struct FcitxMethod {
    QString uniqueName, name, nativeName, icon, label, language;
    bool configurable = false;
};
struct FcitxGroupItem {
    QString method, layout;
};

QDBusArgument &operator<<(QDBusArgument &argument, const FcitxMethod &method)
{
    argument.beginStructure();
    argument << method.uniqueName << method.name << method.nativeName << method.icon << method.label
             << method.language << method.configurable;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FcitxMethod &method)
{
    argument.beginStructure();
    argument >> method.uniqueName >> method.name >> method.nativeName >> method.icon >> method.label
        >> method.language >> method.configurable;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const FcitxGroupItem &item)
{
    argument.beginStructure();
    argument << item.method << item.layout;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FcitxGroupItem &item)
{
    argument.beginStructure();
    argument >> item.method >> item.layout;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(FcitxMethod)
Q_DECLARE_METATYPE(FcitxGroupItem)

namespace {

const QString ibusInterface = QStringLiteral("org.freedesktop.IBus");
const QString fcitxInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");
const QString controlInterface = QStringLiteral("com.veltrin.kivora.test.FakeInputMethod");

class FakeService : public QDBusVirtualObject {
public:
    FakeService(bool ibus, bool withEnglish, const QDBusConnection &connection)
        : m_ibus(ibus), m_connection(connection)
    {
        m_sources.push_back(Source{"pinyin", "zh_CN"});
        if (withEnglish)
            m_sources.push_back(ibus ? Source{"xkb:us::eng", "en"} : Source{"keyboard-us", "en"});
        m_current = "pinyin";
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (message.interface() == controlInterface && member == QLatin1String("SetCurrent")) {
            setCurrent(arguments.value(0).toString());
            return reply(connection, message, {});
        }
        return m_ibus ? handleIBus(message, connection) : handleFcitx(message, connection);
    }

private:
    bool reply(const QDBusConnection &connection, const QDBusMessage &message, const QVariantList &values)
    {
        return connection.send(message.createReply(values));
    }

    bool knows(const QString &id) const
    {
        return std::any_of(m_sources.cbegin(), m_sources.cend(), [&](const Source &s) { return s.id == id; });
    }

    void setCurrent(const QString &id)
    {
        m_current = id;
        if (m_ibus) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/IBus"), ibusInterface,
                                                             QStringLiteral("GlobalEngineChanged"));
            signal << id;
            m_connection.send(signal);
        }
    }

    // A serialised IBusEngineDesc with the fields IBus sends.
    static QVariant engineDesc(const Source &source)
    {
        QDBusArgument argument;
        argument.beginStructure();
        argument << QStringLiteral("IBusEngineDesc") << QVariantMap() << source.id << source.id
                 << QStringLiteral("test engine") << source.language << QStringLiteral("GPL") << QString()
                 << QString() << QStringLiteral("us") << uint(0) << QString() << QString() << QString() << QString()
                 << QString() << QString() << QString() << QString();
        argument.endStructure();
        return QVariant::fromValue(argument);
    }

    Source sourceNamed(const QString &id) const
    {
        for (const Source &source : m_sources) {
            if (source.id == id)
                return source;
        }
        return {};
    }

    bool handleIBus(const QDBusMessage &message, const QDBusConnection &connection)
    {
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (member == QLatin1String("Get") && arguments.value(0).toString() == ibusInterface) {
            const QString property = arguments.value(1).toString();
            if (property == QLatin1String("GlobalEngine")) {
                const QDBusVariant engine(engineDesc(sourceNamed(m_current)));
                return reply(connection, message, {QVariant::fromValue(QDBusVariant(QVariant::fromValue(engine)))});
            }
            if (property == QLatin1String("Engines")) {
                QList<QDBusVariant> engines;
                for (const Source &source : m_sources)
                    engines << QDBusVariant(engineDesc(source));
                return reply(connection, message, {QVariant::fromValue(QDBusVariant(QVariant::fromValue(engines)))});
            }
        }
        if (message.interface() == ibusInterface && member == QLatin1String("SetGlobalEngine")) {
            const QString id = arguments.value(0).toString();
            if (!knows(id))
                return connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("no engine")));
            setCurrent(id);
            return reply(connection, message, {});
        }
        return false;
    }

    bool handleFcitx(const QDBusMessage &message, const QDBusConnection &connection)
    {
        if (message.interface() != fcitxInterface)
            return false;
        const QString member = message.member();
        if (member == QLatin1String("CurrentInputMethod"))
            return reply(connection, message, {m_current});
        if (member == QLatin1String("AvailableInputMethods")) {
            QList<FcitxMethod> methods;
            for (const Source &source : m_sources)
                methods << FcitxMethod{source.id, source.id, source.id, QString(), QString(), source.language, false};
            return reply(connection, message, {QVariant::fromValue(methods)});
        }
        if (member == QLatin1String("CurrentInputMethodGroup"))
            return reply(connection, message, {QStringLiteral("默认")});
        if (member == QLatin1String("InputMethodGroupInfo")) {
            QList<FcitxGroupItem> items;
            for (const Source &source : m_sources)
                items << FcitxGroupItem{source.id, QString()};
            return reply(connection, message, {QStringLiteral("us"), QVariant::fromValue(items)});
        }
        if (member == QLatin1String("SetCurrentIM")) {
            // Like Fcitx, an unknown name is ignored without an error.
            const QString id = message.arguments().value(0).toString();
            if (knows(id))
                setCurrent(id);
            return reply(connection, message, {});
        }
        return false;
    }

    bool m_ibus;
    QDBusConnection m_connection;
    std::vector<Source> m_sources;
    QString m_current;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return 2;
    qDBusRegisterMetaType<FcitxMethod>();
    qDBusRegisterMetaType<QList<FcitxMethod>>();
    qDBusRegisterMetaType<FcitxGroupItem>();
    qDBusRegisterMetaType<QList<FcitxGroupItem>>();
    qDBusRegisterMetaType<QList<QDBusVariant>>();

    const bool ibus = arguments.at(1) == QLatin1String("ibus");
    QDBusConnection connection = QDBusConnection::connectToBus(arguments.at(2), QStringLiteral("fake"));
    FakeService service(ibus, !arguments.contains(QStringLiteral("no-english")), connection);
    const QString path = ibus ? QStringLiteral("/org/freedesktop/IBus") : QStringLiteral("/controller");
    if (!connection.registerVirtualObject(path, &service)
        || !connection.registerVirtualObject(QStringLiteral("/control"), &service)
        || !connection.registerService(ibus ? QStringLiteral("org.freedesktop.IBus") : QStringLiteral("org.fcitx.Fcitx5"))) {
        std::fprintf(stderr, "cannot register: %s\n", qPrintable(connection.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
