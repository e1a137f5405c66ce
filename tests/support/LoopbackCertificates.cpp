/*
 * Creates a short-lived certificate authority and a server certificate with openssl, loads the
 * latter into a QSslServer, and registers an authority in an NSS database with certutil. The steps
 * share nothing but files: makeLoopbackCertificates() has to fill a folder before
 * useLoopbackCertificate() reads server.pem and server.key from it, and its ca.pem is the file a
 * client has to trust. The tools run one after another and block the caller; the first failure
 * ends a function with its reason in `error`.
 */
#include "tests/support/LoopbackCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

namespace kivora::test {

namespace {

// Blocks until the tool ends, for at most 60 seconds. `error` is written without a check, so
// callers must pass a valid pointer.
bool runCertificateTool(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    // Merging puts what the tool wrote to stderr into the error text too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A tool that is missing or too slow fails the wait, a crash shows in the exit status, and a
    // refusal by the tool itself in a non-zero exit code.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + process.errorString() + QLatin1Char(' ')
                 + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool runOpenssl(const QStringList &arguments, QString *error)
{
    return runCertificateTool(QStringLiteral("openssl"), arguments, error);
}

} // namespace

bool makeLoopbackCertificates(const QString &folder, const QString &authority, QString *error,
                              const QStringList &extraNames)
{
    // Absolute names make the openssl calls independent of the working directory.
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');
    QFile extensions(dir + QStringLiteral("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
        *error = extensions.errorString();
        return false;
    }
    QByteArray names = "IP:127.0.0.1,DNS:localhost";
    for (const QString &name : extraNames)
        names += ",DNS:" + name.toLatin1();
    // These extensions are applied when the authority signs, through -extfile; the signing request
    // itself carries no alternative names.
    extensions.write("subjectAltName=" + names + "\nbasicConstraints=CA:FALSE\n"
                     "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    // Closing flushes the buffered text. The QFile object lives until the function returns, so
    // without this openssl could read an incomplete file.
    extensions.close();
    // With -nodes the keys are stored unencrypted, so openssl asks for no passphrase and QSslKey
    // can load server.key without one. The elliptic-curve type must agree with QSsl::Ec in
    // useLoopbackCertificate().
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The order matters: signing needs ca.pem and ca.key from the first call and server.csr from
    // the second, and && stops at the first failure. Files already made then stay in the folder. A
    // slash in `authority` would begin another field of the subject.
    return runOpenssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                          + QStringList{QStringLiteral("-keyout"), dir + QStringLiteral("ca.key"), QStringLiteral("-out"),
                                        dir + QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                        QStringLiteral("-subj"), QStringLiteral("/CN=") + authority,
                                        QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                        QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                      error)
           && runOpenssl(QStringList{QStringLiteral("req")} + ecKey
                             + QStringList{QStringLiteral("-keyout"), dir + QStringLiteral("server.key"),
                                           QStringLiteral("-out"), dir + QStringLiteral("server.csr"),
                                           QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                         error)
           && runOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                          dir + QStringLiteral("server.csr"), QStringLiteral("-CA"), dir + QStringLiteral("ca.pem"),
                          QStringLiteral("-CAkey"), dir + QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                          QStringLiteral("-out"), dir + QStringLiteral("server.pem"), QStringLiteral("-days"),
                          QStringLiteral("2"), QStringLiteral("-extfile"), dir + QStringLiteral("server.ext")},
                         error);
}

bool useLoopbackCertificate(QSslServer &server, const QString &folder, QString *error)
{
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');
    QFile certificateFile(dir + QStringLiteral("server.pem"));
    QFile keyFile(dir + QStringLiteral("server.key"));
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the server certificate");
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certificateFile.readAll(), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
    // On the server side this means that clients are not asked for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Neither constructor reports a parse error; both just give a null object. Checking here
    // leaves the server's configuration untouched on failure.
    if (configuration.localCertificate().isNull() || configuration.privateKey().isNull()) {
        *error = QStringLiteral("the server certificate or key does not load");
        return false;
    }
    server.setSslConfiguration(configuration);
    return true;
}

bool trustAuthorityInHome(const QString &home, const QString &authorityFile, const QString &nickname, QString *error)
{
    const QString nssDatabase = home + QStringLiteral("/.pki/nssdb");
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(nssDatabase)) {
        *error = QStringLiteral("cannot make ") + nssDatabase;
        return false;
    }
    // The "sql:" prefix selects the SQLite format, whose certificate file is the cert9.db looked
    // for below.
    const QString database = QStringLiteral("sql:") + nssDatabase;
    // An existing database is kept: several authorities may be trusted in one home.
    if (!QFile::exists(nssDatabase + QStringLiteral("/cert9.db"))
        && !runCertificateTool(QStringLiteral("certutil"),
                               {QStringLiteral("-N"), QStringLiteral("-d"), database, QStringLiteral("--empty-password")},
                               error))
        return false;
    // The three trust fields stand for TLS, e-mail and object signing. "C,," trusts the authority
    // to issue TLS server certificates and nothing more.
    return runCertificateTool(QStringLiteral("certutil"),
                              {QStringLiteral("-A"), QStringLiteral("-d"), database, QStringLiteral("-n"), nickname,
                               QStringLiteral("-t"), QStringLiteral("C,,"), QStringLiteral("-i"), authorityFile},
                              error);
}

} // namespace kivora::test
