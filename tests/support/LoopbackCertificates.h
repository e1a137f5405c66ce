#pragma once

#include <QString>
#include <QStringList>

class QSslServer;

namespace kivora::test {

/// Certificates for a test's HTTPS server on 127.0.0.1, made with the openssl tool in
/// `dir`: a private authority "ca.pem" (its key "ca.key") named `authority`, and a server
/// certificate "server.pem" (key "server.key") it signed for 127.0.0.1, localhost and the
/// `extraNames`, both valid for two days. False with `error` set when a step fails.
bool makeLoopbackCertificates(const QString &dir, const QString &authority, QString *error,
                              const QStringList &extraNames = {});

/// Gives `server` the server certificate and key made in `dir`; false with `error` set
/// when they do not load.
bool useLoopbackCertificate(QSslServer &server, const QString &dir, QString *error);

/// Trusts the authority in `authorityFile` (PEM) under `nickname` in the NSS database of
/// `home` ("$HOME/.pki/nssdb", made when missing), where chromium and the web engine look
/// for trust; false with `error` set when certutil is missing or fails.
bool trustAuthorityInHome(const QString &home, const QString &authorityFile, const QString &nickname, QString *error);

} // namespace kivora::test
