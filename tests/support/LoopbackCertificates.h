#pragma once

#include <QString>
#include <QStringList>

class QSslServer;

namespace kivora::test {

/// Certificates for a test's HTTPS server on 127.0.0.1, made with the openssl tool in
/// `dir`: a private authority "ca.pem" (its key "ca.key") named `authority`, and a server
/// certificate "server.pem" (key "server.key") it signed for 127.0.0.1 and localhost, both
/// valid for two days, and for the host names `moreNames` too ("*.tunnel.test"). False with
/// `error` set when a step fails.
bool makeLoopbackCertificates(const QString &dir, const QString &authority, QString *error,
                              const QStringList &moreNames = {});

/// Gives `server` the server certificate and key made in `dir`; false with `error` set
/// when they do not load.
bool useLoopbackCertificate(QSslServer &server, const QString &dir, QString *error);

} // namespace kivora::test
