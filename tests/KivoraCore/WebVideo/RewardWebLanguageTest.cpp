/*
 * Checks how addresses and requests of an allowed site are turned to its Chinese pages. One table
 * drives localizedAddress(), a plain test covers the header and the site's bounds in
 * localizedRequest(), and a second table drives requestForNavigation(), which returns a
 * replacement request, or nothing when the navigation may go on as it is. Both tables write
 * "nothing" as the text "none", which addressText() produces as well, so a single string column
 * covers both outcomes.
 */
#include "KivoraCore/Wallet/VideoEntry.h"
#include "KivoraCore/WebVideo/RewardWebLanguage.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

namespace {

using NavigationType = WebNavigationType;

// With pathPrefix set, the entry covers only that part of the site; requestsAskForChinese() uses
// this to put a rewritten address out of bounds.
VideoEntry languageTestSite(const QString &pathPrefix = QString())
{
    return VideoEntry::create(QStringLiteral("哔哩哔哩"), QStringLiteral("https://www.bilibili.com/"),
                              {QStringLiteral("bilibili.com")}, pathPrefix);
}

WebRequest languageTestRequest(const QString &address, const QByteArray &method = "GET")
{
    WebRequest request;
    request.method = method;
    request.url = QUrl(address);
    return request;
}

QString addressText(const std::optional<QUrl> &address)
{
    return address ? address->toString(QUrl::FullyEncoded) : QStringLiteral("none");
}

} // namespace

// The rewriting of addresses and requests and the check of each navigation of a locked
// web view of an allowed site.
class RewardWebLanguageTest : public QObject {
    Q_OBJECT

private slots:
    // In these rows a leading en or zh-Hant is replaced whether or not a link was followed. A path
    // without a language gains zh-Hans only for a followed link, and only at the root or under
    // /video.
    void rewritesAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("linkActivated");
        QTest::addColumn<QString>("expected");
        const QString none = QStringLiteral("none");
        QTest::newRow("en") << "https://www.bilibili.com/en/video/abc" << false
                            << "https://www.bilibili.com/zh-Hans/video/abc";
        // Only the language segment changes; the query ?p=2 and the fragment #t are carried over.
        QTest::newRow("zh-Hant link") << "https://www.bilibili.com/zh-Hant/video/abc?p=2#t" << true
                                      << "https://www.bilibili.com/zh-Hans/video/abc?p=2#t";
        QTest::newRow("zh-Hant alone") << "https://bilibili.com/zh-Hant" << false << "https://bilibili.com/zh-Hans";
        QTest::newRow("root link") << "https://www.bilibili.com/" << true << "https://www.bilibili.com/zh-Hans";
        QTest::newRow("root not link") << "https://www.bilibili.com/" << false << none;
        QTest::newRow("video link") << "https://www.bilibili.com/video/abc" << true
                                    << "https://www.bilibili.com/zh-Hans/video/abc";
        QTest::newRow("other path") << "https://www.bilibili.com/anime/1" << true << none;
        // Segments are compared with their letter case, so EN is an ordinary path here and stays.
        QTest::newRow("capital segment") << "https://www.bilibili.com/EN/video/1" << true << none;
        // A finished address gives nothing rather than itself, so it is not taken for a change.
        QTest::newRow("already chinese") << "https://www.bilibili.com/zh-Hans/video/1" << true << none;
        // QUrl lowers the letters of the host when it parses, hence the lower-case host in the
        // result.
        QTest::newRow("capital host") << "https://WWW.Bilibili.COM/en/video/1" << false
                                      << "https://www.bilibili.com/zh-Hans/video/1";
        // The path and the followed link would both allow a rewrite; the subdomain alone prevents
        // it.
        QTest::newRow("other subdomain") << "https://m.bilibili.com/en/video/1" << true << none;
        QTest::newRow("other host") << "https://example.com/en/video/1" << true << none;
    }
    void rewritesAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, linkActivated);
        QFETCH(QString, expected);
        QCOMPARE(addressText(RewardWebLanguage::localizedAddress(QUrl(address), linkActivated)), expected);
    }

    void requestsAskForChinese()
    {
        WebRequest given = languageTestRequest(QStringLiteral("https://www.bilibili.com/en/video/1"));
        // Set in another letter case and for another language: the single header expected below
        // shows that the old value is replaced, not joined by a second one.
        given.setHeader("accept-language", "en-US");
        const WebRequest localized = RewardWebLanguage::localizedRequest(given, languageTestSite(), false);
        QCOMPARE(localized.url, QUrl(QStringLiteral("https://www.bilibili.com/zh-Hans/video/1")));
        QCOMPARE(localized.headers.size(), 1);
        QCOMPARE(localized.header("Accept-Language"), QByteArray("zh-CN,zh-Hans;q=0.9,zh;q=0.8"));

        // A POST keeps its address; an address outside the site only gains the header.
        const WebRequest post = RewardWebLanguage::localizedRequest(
            languageTestRequest(QStringLiteral("https://www.bilibili.com/en/video/1"), "POST"), languageTestSite(), true);
        // The link flag is true and the path starts with en, so the method alone keeps this
        // address.
        QCOMPARE(post.url, QUrl(QStringLiteral("https://www.bilibili.com/en/video/1")));
        QVERIFY(post.header("Accept-Language"));

        // A rewritten address the entry does not cover is not used.
        const WebRequest outside = RewardWebLanguage::localizedRequest(
            languageTestRequest(QStringLiteral("https://www.bilibili.com/video/1")), languageTestSite(QStringLiteral("video")),
            true);
        // /video/1 would become /zh-Hans/video/1, which is no longer under the prefix "video". The
        // original address stays, and the header is added all the same.
        QCOMPARE(outside.url, QUrl(QStringLiteral("https://www.bilibili.com/video/1")));
        QVERIFY(outside.header("Accept-Language"));
    }

    // withHeader says whether the request already carries the right Accept-Language, and current
    // is the page shown before the navigation.
    void checksNavigations_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("withHeader");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        const int link = int(NavigationType::linkActivated);
        const int other = int(NavigationType::other);
        const QString none = QStringLiteral("none");
        const QString page = QStringLiteral("https://www.bilibili.com/zh-Hans/video/1");
        QTest::newRow("link rewritten") << "https://www.bilibili.com/video/2" << link << true << true << page
                                        << "https://www.bilibili.com/zh-Hans/video/2";
        // No link was followed and the header is right, so /video/2 stays without a language.
        QTest::newRow("other keeps path") << "https://www.bilibili.com/video/2" << other << true << true << page << none;
        // The same address lacking the header is replaced by itself, only to gain the header.
        QTest::newRow("other without header") << "https://www.bilibili.com/video/2" << other << true << false << page
                                              << "https://www.bilibili.com/video/2";
        // The address differs from the current page in its fragment alone, so even the missing
        // header brings no replacement.
        QTest::newRow("fragment jump") << page + "#comments" << link << true << false << page << none;
        // Form submissions and moves through the history pass untouched, though both rows lack the
        // header and the second has an /en/ address.
        QTest::newRow("form") << "https://www.bilibili.com/video/2" << int(NavigationType::formSubmitted) << true
                              << false << page << none;
        QTest::newRow("back") << "https://www.bilibili.com/en/video/2" << int(NavigationType::backForward) << true
                              << false << page << none;
        // A followed link to an /en/ address would be replaced in the main frame; in a sub-frame
        // it is left alone.
        QTest::newRow("sub-frame") << "https://www.bilibili.com/en/video/2" << link << false << false << page << none;
        QTest::newRow("reload of localized") << page << int(NavigationType::reload) << true << true << page << none;
    }
    void checksNavigations()
    {
        QFETCH(QString, address);
        QFETCH(int, type);
        QFETCH(bool, mainFrame);
        QFETCH(bool, withHeader);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        // The table holds the type as an int, cast back here. The third value is hasTargetFrame,
        // true for each row.
        WebNavigationAction action{languageTestRequest(address), NavigationType(type), true, mainFrame};
        if (withHeader)
            action.request.setHeader("Accept-Language", RewardWebLanguage::acceptLanguage);
        const std::optional<WebRequest> replacement
            = RewardWebLanguage::requestForNavigation(action, QUrl(current), languageTestSite());
        QCOMPARE(addressText(replacement ? std::optional<QUrl>(replacement->url) : std::nullopt), expected);
        if (replacement) {
            QCOMPARE(replacement->header("Accept-Language"), QByteArray(RewardWebLanguage::acceptLanguage));
            // Loading the replacement passes the check unchanged.
            action.request = *replacement;
            // If the replacement were replaced again, the web view would keep restarting the load
            // and never show the page.
            QVERIFY(!RewardWebLanguage::requestForNavigation(action, QUrl(current), languageTestSite()));
        }
    }

    void newWindowsAndOtherHeadersAreChecked()
    {
        WebNavigationAction action{languageTestRequest(QStringLiteral("https://www.bilibili.com/zh-Hans/video/1")),
                                   NavigationType::linkActivated, false, true};
        // Without a target frame the link asks for a new window. Nothing is returned, although the
        // header is missing.
        QVERIFY(!RewardWebLanguage::requestForNavigation(action, std::nullopt, languageTestSite()));
        action.hasTargetFrame = true;
        action.request.setHeader("Accept-Language", "en");
        const std::optional<WebRequest> replacement
            = RewardWebLanguage::requestForNavigation(action, std::nullopt, languageTestSite());
        // The address is already the Chinese one, so the wrong header value alone causes this
        // replacement.
        QVERIFY(replacement);
        QCOMPARE(replacement->header("accept-language"), QByteArray(RewardWebLanguage::acceptLanguage));
    }
};

KIVORA_REGISTER_TEST(RewardWebLanguageTest)
#include "RewardWebLanguageTest.moc"
