#pragma once

#include "KivoraCore/BoardTables/JunqiTunnel.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/support/TunnelStandIn.h"

#include <QByteArray>
#include <QHash>
#include <QSslConfiguration>
#include <QString>
#include <QTest>

#include <optional>

namespace kivora::testing {

/// The tunnel's provider on loopback for the tunnels this test process starts: the
/// stand-in cloudflared's variables, its authority trusted and its edge taken by the probe,
/// and the quick-tunnel domain set. Everything comes back as it was at the end.
struct TunnelProviderInProcess {
    test::TunnelStandIn provider;
    QHash<QString, std::optional<QByteArray>> saved;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();

    TunnelProviderInProcess()
    {
        QString error;
        QVERIFY2(provider.prepare(&error), qPrintable(error));
        QSslConfiguration trusting = tls;
        trusting.addCaCertificates(provider.authorityFile());
        QSslConfiguration::setDefaultConfiguration(trusting);
        QVERIFY(JunqiTunnel::useEdgeForTests(QStringLiteral("127.0.0.1:%1").arg(provider.edgePort())));
        const QHash<QString, QString> variables = provider.variables();
        for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
            setVariable(variable.key(), variable.value().toUtf8());
        UserDefaults::standard().set(JunqiTunnel::domainKey, test::TunnelStandIn::domain);
    }

    ~TunnelProviderInProcess()
    {
        for (auto variable = saved.cbegin(); variable != saved.cend(); ++variable) {
            if (variable.value())
                qputenv(qPrintable(variable.key()), *variable.value());
            else
                qunsetenv(qPrintable(variable.key()));
        }
        QSslConfiguration::setDefaultConfiguration(tls);
        JunqiTunnel::useEdgeForTests(std::nullopt);
        UserDefaults::standard().remove(JunqiTunnel::domainKey);
    }

    /// Sets a variable of this process for the tunnels it starts; the old value comes back.
    void setVariable(const QString &name, const QByteArray &value)
    {
        if (!saved.contains(name))
            saved.insert(name, qEnvironmentVariableIsSet(qPrintable(name)) ? std::optional(qgetenv(qPrintable(name)))
                                                                           : std::nullopt);
        qputenv(qPrintable(name), value);
    }

    bool waitCloudflaredGone()
    {
        return QTest::qWaitFor([this] { return !provider.cloudflaredRuns(); }, 10000);
    }
};

} // namespace kivora::testing
