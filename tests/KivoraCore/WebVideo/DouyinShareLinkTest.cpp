/*
 * Checks how links of a short-video service are read from text and turned into a video id and
 * title, with every host played by a local server. The network manager sends its requests through
 * that server as an HTTP proxy and accepts its certificates, because the server's authority is
 * added to the default TLS settings beforehand. Each network case first registers answers by host
 * and path, then resolves a link and waits for the coroutine. The server lives as long as the test
 * object, so the cases use different ids and paths to keep their answers apart.
 */
#include "KivoraCore/Video/DouyinVideo.h"
#include "KivoraCore/Video/VideoShareError.h"
#include "tests/KivoraCore/WebVideo/AwaitResult.h"
#include "tests/KivoraCore/WebVideo/ProxiedTestSites.h"
#include "tests/support/TestRegistry.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QTest>

using namespace kivora;

namespace {

// example.com does not belong to the service, but is played as well, so a request that strays
// there can be looked for in requests().
const QStringList shareServiceNames{QStringLiteral("v.douyin.com"), QStringLiteral("www.douyin.com"),
                                    QStringLiteral("www.iesdouyin.com"), QStringLiteral("open.douyin.com"),
                                    QStringLiteral("example.com")};

// The id goes into the query unescaped, which suits the plain digits used here. The path has to
// match the request exactly for the answer to be found.
QByteArray iframePath(const QByteArray &id)
{
    return "/api/douyin/v1/video/get_iframe_by_video?video_id=" + id;
}

// The title is pasted in as it is, so it must not contain quotes or backslashes. The tripled
// backslashes leave \" in the JSON, which decodes to the plain quotes around the iframe's address.
QByteArray iframeAnswer(const QByteArray &id, const QByteArray &title, qint64 error = 0)
{
    return "{\"err_no\":" + QByteArray::number(error) + ",\"data\":{\"video_title\":\"" + title
         + "\",\"iframe_code\":\"<iframe src=\\\"https://open.douyin.com/player/video?vid=" + id
         + "&autoplay=0\\\"></iframe>\"}}";
}

} // namespace

// Links of the short-video service in pasted text, and their resolution against the
// service played on 127.0.0.1.
class DouyinShareLinkTest : public QObject {
    Q_OBJECT

    test::ProxiedTestSites m_service;
    // Kept to be put back at the end, as the default TLS configuration applies to the whole
    // process.
    QSslConfiguration m_defaultTLS;
    std::unique_ptr<QNetworkAccessManager> m_network;

    // Blocks on a nested event loop until the work is resolved; an exception from the coroutine
    // arrives here as if the call were synchronous.
    DouyinVideo resolved(const QString &link)
    {
        return test::awaitResult(DouyinVideo::resolve(QUrl(link), *m_network));
    }
    // Other exception types pass through to the caller. If the link resolves after all, qFatal
    // ends the whole test program, not just the case.
    VideoShareError::Kind failure(const QString &link)
    {
        try {
            resolved(link);
        } catch (const VideoShareError &error) {
            return error.kind();
        }
        qFatal("resolution did not fail");
    }

private slots:
    // The order matters: certificates are prepared before listening, the TLS defaults are set
    // before the manager is created, and the proxy needs the port that port 0 let the system
    // choose.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.prepare(shareServiceNames, &error), qPrintable(error));
        QVERIFY(m_service.listen(QHostAddress::LocalHost, 0));
        m_defaultTLS = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = m_defaultTLS;
        trusting.addCaCertificate(m_service.authority());
        QSslConfiguration::setDefaultConfiguration(trusting);
        m_network = std::make_unique<QNetworkAccessManager>();
        m_network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_service.serverPort()));
    }
    // The manager goes first, so that nothing can still use the altered TLS settings when they are
    // restored.
    void cleanupTestCase()
    {
        m_network.reset();
        QSslConfiguration::setDefaultConfiguration(m_defaultTLS);
    }

    // An empty id means that the link names no work. Only https on the default port, without a
    // user name and on a host of the service, is accepted, and the id must consist of digits: 19
    // pass, 21 do not.
    void readsWorkIDs_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("id");
        QTest::newRow("video") << "https://www.douyin.com/video/7012345678901234567" << "7012345678901234567";
        QTest::newRow("trailing slash") << "https://www.douyin.com/video/123/" << "123";
        QTest::newRow("share page") << "https://www.iesdouyin.com/share/video/42/?region=CN" << "42";
        QTest::newRow("mobile") << "https://m.douyin.com/m/video/42" << "42";
        QTest::newRow("capital host") << "https://WWW.DOUYIN.COM/video/42" << "42";
        // The path must start with the video part; a work further down a user page does not count,
        // while modal_id in the query does.
        QTest::newRow("user page") << "https://www.douyin.com/user/abc/video/42" << "";
        QTest::newRow("user page modal") << "https://www.douyin.com/user/abc?modal_id=77" << "77";
        QTest::newRow("21 digits") << "https://www.douyin.com/video/123456789012345678901" << "";
        QTest::newRow("letter") << "https://www.douyin.com/video/12a" << "";
        QTest::newRow("http") << "http://www.douyin.com/video/42" << "";
        QTest::newRow("user name") << "https://kid@www.douyin.com/video/42" << "";
        QTest::newRow("port 8443") << "https://www.douyin.com:8443/video/42" << "";
        QTest::newRow("port 443") << "https://www.douyin.com:443/video/42" << "42";
        QTest::newRow("other host") << "https://example.com/video/42" << "";
    }
    void readsWorkIDs()
    {
        QFETCH(QString, link);
        QFETCH(QString, id);
        QCOMPARE(DouyinVideo::videoID(QUrl(link)), id);
    }

    // An empty link column means that an exception is expected. The same link twice counts as one,
    // but two different links are ambiguous, and links of other sites are ignored.
    void findsTheOneLinkInShareText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::newRow("short link twice")
            << "7.43 复制打开抖音，看看【小熊的作品】https://v.douyin.com/iRNBgUX/ 再看 https://v.douyin.com/iRNBgUX/"
            << "https://v.douyin.com/iRNBgUX/";
        // The link starts right after Chinese characters, and the full stop 。 behind it must not
        // become part of the address.
        QTest::newRow("work link in Chinese text") << "看这个https://www.douyin.com/video/42。" << "https://www.douyin.com/video/42";
        QTest::newRow("short and work") << "https://v.douyin.com/iRNBgUX/ https://www.douyin.com/video/42" << "";
        QTest::newRow("other sites only") << "https://example.com/video/42 https://bilibili.com/" << "";
        QTest::newRow("bare short host") << "https://v.douyin.com/" << "";
        QTest::newRow("no link") << "小熊的作品" << "";
    }
    void findsTheOneLinkInShareText()
    {
        QFETCH(QString, text);
        QFETCH(QString, link);
        // The return is needed, because the comparison below would call shareLink() again outside
        // the exception check.
        if (link.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(VideoShareError, DouyinVideo::shareLink(text));
            return;
        }
        QCOMPARE(DouyinVideo::shareLink(text), QUrl(link));
    }

    // A link that already carries the id needs a single prepared answer, the one that supplies the
    // title.
    void resolvesAWorkLink()
    {
        m_service.answer("open.douyin.com", iframePath("42"), test::ProxiedTestSites::json("200 OK", iframeAnswer("42", "小熊跳舞")));
        const DouyinVideo work = resolved(QStringLiteral("https://www.douyin.com/video/42"));
        QCOMPARE(work, (DouyinVideo{QStringLiteral("42"), QStringLiteral("小熊跳舞")}));
        QCOMPARE(work.playerURL(), QUrl(QStringLiteral("https://open.douyin.com/player/video?vid=42&autoplay=0")));
    }

    // The first redirect leads to a user page without a work id, so it is fetched; the second is
    // relative and is completed with the current host. It names work 77, and the empty title is
    // replaced by a text made from the id.
    void followsAShortLinkWithinTheService()
    {
        m_service.answer("v.douyin.com", "/abc/", test::ProxiedTestSites::redirect("https://www.iesdouyin.com/share/user/9"));
        m_service.answer("www.iesdouyin.com", "/share/user/9",
                         test::ProxiedTestSites::redirect("/share/video/77/?region=CN"));
        m_service.answer("open.douyin.com", iframePath("77"), test::ProxiedTestSites::json("200 OK", iframeAnswer("77", "")));
        const DouyinVideo work = resolved(QStringLiteral("https://v.douyin.com/abc/"));
        QCOMPARE(work, (DouyinVideo{QStringLiteral("77"), QStringLiteral("抖音视频 77")}));
        // The address that names the work is read from the redirect, never fetched.
        QVERIFY(!m_service.requests().contains("www.iesdouyin.com/share/video/77/?region=CN"));
        QVERIFY(m_service.requests().contains("www.iesdouyin.com/share/user/9"));
    }

    // The target looks like a work link, but its host is outside the service, so it is refused
    // before any request goes there. A user page without a work id gets the same error.
    void aShortLinkLeavingTheServiceIsRefused()
    {
        m_service.answer("v.douyin.com", "/out/", test::ProxiedTestSites::redirect("https://example.com/video/42"));
        QCOMPARE(failure(QStringLiteral("https://v.douyin.com/out/")), VideoShareError::Kind::unsupported);
        QVERIFY(!m_service.requests().contains("example.com/video/42"));
        QCOMPARE(failure(QStringLiteral("https://www.douyin.com/user/9")), VideoShareError::Kind::unsupported);
    }

    // The kind is stored as an int, so the enum needs no metatype of its own.
    void interfaceAnswers_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<int>("kind");
        using Kind = VideoShareError::Kind;
        QTest::newRow("private") << test::ProxiedTestSites::json("200 OK", iframeAnswer("5", "t", 28001007)) << int(Kind::privateVideo);
        QTest::newRow("not allowed") << test::ProxiedTestSites::json("200 OK", iframeAnswer("5", "t", 28003004)) << int(Kind::privateVideo);
        QTest::newRow("other error") << test::ProxiedTestSites::json("200 OK", iframeAnswer("5", "t", 1)) << int(Kind::unavailable);
        // The body is a valid answer for work 5; the status alone makes it fail.
        QTest::newRow("status 500") << test::ProxiedTestSites::json("500 Internal Server Error", iframeAnswer("5", "t")) << int(Kind::unavailable);
        QTest::newRow("no title") << test::ProxiedTestSites::json("200 OK", "{\"err_no\":0,\"data\":{\"iframe_code\":\"https://open.douyin.com/player/video?vid=5\"}}") << int(Kind::unavailable);
        // Work 5 is asked for, but the embedded player shows 6, so the answer is rejected.
        QTest::newRow("other work embedded") << test::ProxiedTestSites::json("200 OK", iframeAnswer("6", "t")) << int(Kind::unavailable);
        // A title of one blank is unsupported, unlike the empty title above, which gets a
        // replacement, and the missing one, which is unavailable.
        QTest::newRow("blank title") << test::ProxiedTestSites::json("200 OK", iframeAnswer("5", " ")) << int(Kind::unsupported);
    }
    void interfaceAnswers()
    {
        QFETCH(QByteArray, response);
        QFETCH(int, kind);
        // The path is the same for every row, so each registration has to take the place of the
        // previous one.
        m_service.answer("open.douyin.com", iframePath("5"), response);
        QCOMPARE(int(failure(QStringLiteral("https://www.douyin.com/video/5"))), kind);
    }

    // Text that is not JSON has to throw. The check accepts anything derived from std::exception
    // and so does not fix the exact type.
    void anAnswerThatIsNotTheInterfacesFailsToDecode()
    {
        m_service.answer("open.douyin.com", iframePath("8"), test::ProxiedTestSites::json("200 OK", "<html>"));
        QVERIFY_THROWS_EXCEPTION(std::exception, resolved(QStringLiteral("https://www.douyin.com/video/8")));
    }
};

KIVORA_REGISTER_TEST(DouyinShareLinkTest)
#include "DouyinShareLinkTest.moc"
