// The reading side's reply opener: replies opened on its own thread in the order handed over,
// each failure passed on with its own type and text, and the boxes let go for reuse.

#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraCore/Video/VideoReplyOpener.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/support/TestRegistry.h"

#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <iterator>

#include <memory>

using namespace kivora;
using namespace kivora::test;

namespace {

constexpr qint64 openerMediaSize = 5'000'000;

/// A request for `count` bytes from `offset`, with a fresh nonce.
VideoPlaybackLAN::Request openerRequest(qint64 offset, qint64 count)
{
    return {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), offset, count,
            QUuid::createUuid()};
}

/// The bytes of the media at `offset`, as a test writes them: each byte its offset's low bits.
QByteArray openerMediaBytes(qint64 offset, qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qint64 at = 0; at < count; ++at)
        bytes[at] = char((offset + at) * 7);
    return bytes;
}

/// The box of a reply carrying `size` and `range`, sealed for the request with `nonce`.
QByteArray openerReplyBox(qint64 size, const QByteArray &range, const QUuid &nonce, const QByteArray &key)
{
    QByteArray plaintext(8, Qt::Uninitialized);
    qToBigEndian<qint64>(size, plaintext.data());
    return FileTransferWire::seal(plaintext + range, VideoPlaybackLAN::replyContext(nonce), key);
}

/// The failure text of a finished future, or none.
template <class Result>
QString openedFailure(QFuture<Result> future)
{
    try {
        future.result();
        return {};
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

class VideoReplyOpenerTest : public QObject {
    Q_OBJECT

    QByteArray m_key = Crypto::randomBytes(32);

private slots:
    void eachReplyOpensForItsOwnRequest_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("failure");
        const QString notAuthentic = QStringLiteral("sealed box failed authentication");
        QTest::newRow("the reply to its request") << "right" << QString();
        QTest::newRow("the reply to another request") << "other request" << notAuthentic;
        QTest::newRow("an altered byte") << "altered" << notAuthentic;
        QTest::newRow("too short for a box") << "short" << QStringLiteral("sealed box is too short: 27 bytes");
        QTest::newRow("a range shorter than asked") << "shorter range" << QStringLiteral("视频响应与请求不符。");
        QTest::newRow("another media size") << "size" << QStringLiteral("视频响应与请求不符。");
        QTest::newRow("the empty reply") << "empty" << QStringLiteral("这台电脑上的视频已变化或暂不可播放。");
    }

    void eachReplyOpensForItsOwnRequest()
    {
        QFETCH(QString, box);
        QFETCH(QString, failure);
        const qint64 length = VideoPlaybackLAN::largestRead;
        const VideoPlaybackLAN::Request first = openerRequest(0, length);
        const VideoPlaybackLAN::Request middle = openerRequest(length, length);
        const VideoPlaybackLAN::Request last = openerRequest(openerMediaSize - 100, length);
        QByteArray sealed = openerReplyBox(openerMediaSize, openerMediaBytes(length, length), middle.nonce, m_key);
        if (box == u"other request")
            sealed = openerReplyBox(openerMediaSize, openerMediaBytes(length, length), first.nonce, m_key);
        else if (box == u"altered")
            sealed[sealed.size() / 2] = char(sealed.at(sealed.size() / 2) ^ 1);
        else if (box == u"short")
            sealed.truncate(27);
        else if (box == u"shorter range")
            sealed = openerReplyBox(openerMediaSize, openerMediaBytes(length, length - 1), middle.nonce, m_key);
        else if (box == u"size")
            sealed = openerReplyBox(length, openerMediaBytes(length, length), middle.nonce, m_key);
        else if (box == u"empty")
            sealed = FileTransferWire::seal({}, VideoPlaybackLAN::replyContext(middle.nonce), m_key);

        const QByteArray before = openerReplyBox(openerMediaSize, openerMediaBytes(0, length), first.nonce, m_key);
        const QByteArray after = openerReplyBox(openerMediaSize, openerMediaBytes(openerMediaSize - 100, 100), last.nonce, m_key);
        VideoReplyOpener opener(m_key);
        QFuture<std::pair<qint64, QByteArray>> opened[] = {opener.open(before, first), opener.open(sealed, middle),
                                                           opener.open(after, last)};
        // Not waitForFinished: it throws what the future holds.
        QTRY_VERIFY(std::all_of(std::begin(opened), std::end(opened), [](const auto &future) { return future.isFinished(); }));
        // A failure is that reply's alone: the replies around it open.
        QCOMPARE(opened[0].result(), std::pair(openerMediaSize, openerMediaBytes(0, length)));
        QCOMPARE(openedFailure(opened[1]), failure);
        if (failure.isEmpty())
            QCOMPARE(opened[1].result(), std::pair(openerMediaSize, openerMediaBytes(length, length)));
        QCOMPARE(opened[2].result(), std::pair(openerMediaSize, openerMediaBytes(openerMediaSize - 100, 100)));
        // The boxes are let go: the reading side may receive into their memory again.
        QVERIFY(before.isDetached() && sealed.isDetached() && after.isDetached());
    }

    void aFailureKeepsItsType()
    {
        const VideoPlaybackLAN::Request request = openerRequest(0, 10);
        VideoReplyOpener opener(m_key);
        QFuture<std::pair<qint64, QByteArray>> notSealed = opener.open(QByteArray(40, 'x'), request);
        QFuture<std::pair<qint64, QByteArray>> empty =
            opener.open(FileTransferWire::seal({}, VideoPlaybackLAN::replyContext(request.nonce), m_key), request);
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, notSealed.result());
        QVERIFY_THROWS_EXCEPTION(PairingFailure, empty.result());
    }

    void droppingTheOpenerLeavesNoReplyWaiting()
    {
        QList<QFuture<std::pair<qint64, QByteArray>>> opened;
        {
            VideoReplyOpener opener(m_key);
            for (int read = 0; read < 40; ++read) {
                const VideoPlaybackLAN::Request request = openerRequest(0, VideoPlaybackLAN::largestRead);
                opened.append(opener.open(
                    openerReplyBox(openerMediaSize, openerMediaBytes(0, VideoPlaybackLAN::largestRead), request.nonce, m_key), request));
            }
        }
        // Each reply either opened or was given up; none is left running.
        for (const auto &future : std::as_const(opened)) {
            QVERIFY(future.isFinished());
            if (!future.isCanceled())
                QCOMPARE(future.result().second, openerMediaBytes(0, VideoPlaybackLAN::largestRead));
        }
    }
};

KIVORA_REGISTER_TEST(VideoReplyOpenerTest)
#include "VideoReplyOpenerTest.moc"
