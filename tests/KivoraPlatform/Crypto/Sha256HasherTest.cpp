/*
 * Checks that Sha256Hasher, fed piece by piece, arrives at the same digests as the one-call
 * Crypto::sha256. It also pins the difference between its two ways to read a digest: finalize
 * starts the hasher over, digestSoFar lets it go on.
 */
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Crypto/Sha256Hasher.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

class Sha256HasherTest : public QObject {
    Q_OBJECT

private slots:
    void millionAsInUnevenPieces()
    {
        Crypto::Sha256Hasher hasher;
        const QByteArray piece(997, 'a');
        qsizetype left = 1000000;
        while (left > 0) {
            // 997 is no multiple of the 64-byte block, so pieces keep straddling block borders.
            // 1003 full pieces make 999991 bytes, and the last call adds the remaining 9.
            const qsizetype length = std::min<qsizetype>(left, piece.size());
            hasher.addData(piece.constData(), length);
            left -= length;
        }
        QCOMPARE(hasher.finalize().toHex(), QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"));
    }

    void finalizeStartsOver()
    {
        Crypto::Sha256Hasher hasher;
        hasher.addData("ab");
        hasher.addData("c");
        const QByteArray first = hasher.finalize();
        QCOMPARE(first, Crypto::sha256("abc"));
        // A second finalize with nothing added gives the digest of empty input, which proves that
        // the first one reset the state.
        QCOMPARE(hasher.finalize(), Crypto::sha256({}));
        hasher.addData("abc");
        QCOMPARE(hasher.finalize(), first);
    }

    void digestSoFarGoesOn()
    {
        Crypto::Sha256Hasher hasher;
        hasher.addData("ab");
        QCOMPARE(hasher.digestSoFar(), Crypto::sha256("ab"));
        // Asked twice before more data follows, to show that the padding is never mixed into the
        // running state.
        QCOMPARE(hasher.digestSoFar(), Crypto::sha256("ab"));
        hasher.addData("c");
        QCOMPARE(hasher.digestSoFar(), Crypto::sha256("abc"));
        QCOMPARE(hasher.finalize(), Crypto::sha256("abc"));
    }
};

KIVORA_REGISTER_TEST(Sha256HasherTest)
#include "Sha256HasherTest.moc"
