// Reading an HTTP/1.1 response from a server that is outside data: the head's status and
// headers, and a chunked body given in pieces of any size.
#include "KivoraPlatform/Network/HttpChunkedBody.h"
#include "KivoraPlatform/Network/HttpResponseHead.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

namespace {

/// "status length type location chunked" of a parsed head, or "malformed".
QString headLine(const QByteArray &head)
{
    const std::optional<HttpResponseHead> parsed = HttpResponseHead::parse(head);
    if (!parsed)
        return QStringLiteral("malformed");
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(parsed->status)
        .arg(parsed->contentLength ? QString::number(*parsed->contentLength) : QStringLiteral("-"))
        .arg(QString::fromLatin1(parsed->contentType.isEmpty() ? "-" : parsed->contentType))
        .arg(QString::fromLatin1(parsed->location.isEmpty() ? "-" : parsed->location))
        .arg(parsed->chunked ? "chunked" : "plain");
}

/// The content of `body` fed in pieces of `piece` bytes, with "|complete" or "|open" after
/// it, or "broken".
QString decoded(const QByteArray &body, qsizetype piece)
{
    HttpChunkedBody chunks;
    QByteArray content;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.mid(at, piece);
        if (!chunks.feed(part.constData(), part.size(), [&](const char *data, qint64 length) {
                content.append(data, length);
                return true;
            }))
            return QStringLiteral("broken");
    }
    return QString::fromLatin1(content) + (chunks.isComplete() ? QStringLiteral("|complete") : QStringLiteral("|open"));
}

} // namespace

class HttpResponseReadingTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheHead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("line");
        QTest::newRow("file") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 300\r\nContent-Type: video/mp4")
                              << "200 300 video/mp4 - plain";
        QTest::newRow("names in any case, spaces around values")
            << QByteArray("HTTP/1.0 200 OK\r\ncontent-LENGTH:  7 \r\nCONTENT-TYPE:text/plain") << "200 7 text/plain - plain";
        QTest::newRow("no reason phrase") << QByteArray("HTTP/1.1 204") << "204 - - - plain";
        QTest::newRow("redirect") << QByteArray("HTTP/1.1 302 Found\r\nLocation: https://a.example/v.mp4")
                                  << "302 - - https://a.example/v.mp4 plain";
        QTest::newRow("chunked drops the length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nTransfer-Encoding: Chunked") << "200 - - - chunked";
        QTest::newRow("the same length twice") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5")
                                               << "200 5 - - plain";
        QTest::newRow("two lengths") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6")
                                     << "malformed";
        QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1") << "malformed";
        QTest::newRow("length of 19 digits") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9999999999999999999")
                                             << "malformed";
        QTest::newRow("compressed transfer") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked")
                                             << "malformed";
        QTest::newRow("folded header") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n  more") << "malformed";
        QTest::newRow("line without a name") << QByteArray("HTTP/1.1 200 OK\r\n: nothing") << "malformed";
        QTest::newRow("not HTTP/1") << QByteArray("HTTP/2 200 OK") << "malformed";
        QTest::newRow("status of two digits") << QByteArray("HTTP/1.1 20 OK") << "malformed";
        QTest::newRow("status glued to the reason") << QByteArray("HTTP/1.1 2000K") << "malformed";
        QTest::newRow("empty") << QByteArray() << "malformed";
    }

    void readsTheHead()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, line);
        QCOMPARE(headLine(head), line);
    }

    void decodesAChunkedBodyInAnyPieces_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("content");
        QTest::newRow("two chunks") << QByteArray("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n") << "hello world|complete";
        QTest::newRow("hex sizes in any case, extensions")
            << QByteArray("A;name=value\r\n0123456789\r\nb\r\nabcdefghijk\r\n0\r\n\r\n") << "0123456789abcdefghijk|complete";
        QTest::newRow("trailer fields") << QByteArray("3\r\nabc\r\n0\r\nX-Sum: 1\r\n\r\n") << "abc|complete";
        QTest::newRow("bytes after the end are ignored") << QByteArray("1\r\nz\r\n0\r\n\r\nGARBAGE") << "z|complete";
        QTest::newRow("cut in the data") << QByteArray("5\r\nhel") << "hel|open";
        QTest::newRow("no last chunk") << QByteArray("2\r\nhi\r\n") << "hi|open";
        QTest::newRow("data longer than its size") << QByteArray("2\r\nhiya\r\n0\r\n\r\n") << "broken";
        QTest::newRow("size that is not hex") << QByteArray("zz\r\n") << "broken";
        QTest::newRow("size of 16 hex digits") << QByteArray("1000000000000000\r\n") << "broken";
        QTest::newRow("size line without end") << QByteArray(2000, '1') << "broken";
        QTest::newRow("endless trailer") << QByteArray("0\r\n") + QByteArray("X: y\r\n").repeated(2000) << "broken";
    }

    void decodesAChunkedBodyInAnyPieces()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, content);
        // One byte at a time cuts every line and every chunk; the whole body cuts none.
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(7), body.size()})
            QCOMPARE(decoded(body, qMax<qsizetype>(piece, 1)), content);
    }

    void aSinkThatStopsBreaksTheBody()
    {
        HttpChunkedBody chunks;
        const QByteArray body("3\r\nabc\r\n0\r\n\r\n");
        QVERIFY(!chunks.feed(body.constData(), body.size(), [](const char *, qint64) { return false; }));
        QVERIFY(!chunks.isComplete());
    }
};

KIVORA_REGISTER_TEST(HttpResponseReadingTest)

#include "HttpResponseReadingTest.moc"
