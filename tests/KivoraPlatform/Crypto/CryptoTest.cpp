/*
 * Checks the free functions and the two HMAC classes of Crypto against fixed vectors, round trips
 * and altered input. AES-GCM is driven through its by-value, in-place and into-a-buffer forms,
 * which share one box layout: 12 bytes of nonce, then the ciphertext, then a 16-byte tag. Most
 * slots come in pairs, where a `_data` slot fills a table and the slot of the same name fetches
 * one row per run. Refusals take two forms that callers must tell apart: AES-GCM, key derivation,
 * random bytes and signing throw CryptoError, while signature verification returns false.
 */
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Crypto/HmacSha256Signer.h"
#include "KivoraPlatform/Crypto/HmacSha256Stream.h"
#include "tests/support/TestRegistry.h"

#include <QSet>
#include <QTest>

using namespace kivora;

namespace {

// Turns the hex of a published vector into bytes. QByteArray::fromHex skips characters that are
// not hex digits, so a slip of the hand in a literal gives a shorter or different array, not an
// error; check the length when adding a vector.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// 32 bytes, the one key length these functions take, shared by the rows for cases 15 and 16.
const QByteArray gcmKey = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
// 12 bytes, which is also the length of the nonce at the head of each box.
const QByteArray gcmNonce = hex("cafebabefacedbaddecaf888");
// 64 bytes, so exactly four AES blocks. Case 16 takes the first 60 of them to end on a partial
// block.
const QByteArray gcmPlaintext = hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                                    "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");

// A box sealed under a fixed key and aad for the tamper tests.
QByteArray sealedSample(const QByteArray &key, const QByteArray &aad)
{
    // The text is 22 bytes, so the box has 12 + 22 + 16 = 50. The tampering rows compute their
    // offsets from that 22; another text here means other offsets there.
    return Crypto::sealAesGcm("eine kleine Nachtmusik", key, aad);
}

} // namespace

// Qt Test runs each private slot as a test, and feeds a slot from the `_data` slot of the same
// name, one run per row. No slot depends on another: each makes its own keys, boxes and streams.
class CryptoTest : public QObject {
    Q_OBJECT

private slots:
    // NIST GCM test cases 13 to 16 (256-bit keys), from the published algorithm paper.
    void aesGcmKnownAnswers_data()
    {
        // The column names and types have to match the QFETCH lines of the slot that reads them,
        // since Qt Test looks a column up by its name at run time.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("nonce");
        QTest::addColumn<QByteArray>("plaintext");
        QTest::addColumn<QByteArray>("aad");
        QTest::addColumn<QByteArray>("ciphertext");
        QTest::addColumn<QByteArray>("tag");
        // With no plaintext the box is only nonce and tag, 28 bytes, and the tag is the sole thing
        // the cipher has to get right.
        QTest::newRow("13: empty") << QByteArray(32, 0) << QByteArray(12, 0) << QByteArray() << QByteArray()
                                   << QByteArray() << hex("530f8afbc74536b9a963b4f1c4cb738b");
        QTest::newRow("14: one zero block") << QByteArray(32, 0) << QByteArray(12, 0) << QByteArray(16, 0) << QByteArray()
                                            << hex("cea7403d4d606b6e074ec5d3baf39d18")
                                            << hex("d0d1c8a799996bf0265b98b5d48ab919");
        QTest::newRow("15: four blocks") << gcmKey << gcmNonce << gcmPlaintext << QByteArray()
                                         << hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                                                "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad")
                                         << hex("b094dac5d93471bdec1a502270e3cc6c");
        // 60 bytes are three full blocks and 12 bytes of a fourth, so both the cut of the key
        // stream and the padding inside the tag computation are exercised, together with 20 bytes
        // of associated data.
        QTest::newRow("16: with aad, partial block")
            << gcmKey << gcmNonce << gcmPlaintext.left(60) << hex("feedfacedeadbeeffeedfacedeadbeefabaddad2")
            << hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                   "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662")
            << hex("76fc6ece0f4e1768cddf8853bb2d551b");
    }

    void aesGcmKnownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, nonce);
        QFETCH(QByteArray, plaintext);
        QFETCH(QByteArray, aad);
        QFETCH(QByteArray, ciphertext);
        QFETCH(QByteArray, tag);

        // Passing the nonce makes the box repeatable, which a comparison with fixed bytes needs.
        // The round trip test further down leaves it out and gets a new one per call.
        const QByteArray box = Crypto::sealAesGcm(plaintext, key, aad, nonce);
        // Comparing the whole box pins its layout as well as the cipher: for case 16 that is 12 +
        // 60 + 16 = 88 bytes. Stored boxes depend on this order. Hex on both sides makes a failure
        // readable.
        QCOMPARE(box.toHex(), (nonce + ciphertext + tag).toHex());
        QCOMPARE(Crypto::openAesGcm(box, key, aad), plaintext);
    }

    // Seals one message twice under the same key and associated data. Reusing a nonce under one
    // GCM key exposes both messages and the authentication, so the two boxes must start
    // differently, and both must still open.
    void aesGcmRoundTripUsesFreshNonces()
    {
        const QByteArray key = Crypto::randomBytes(32);
        const QByteArray message = "Hallo, 世界";
        const QByteArray first = Crypto::sealAesGcm(message, key, "context");
        const QByteArray second = Crypto::sealAesGcm(message, key, "context");
        // The message is 13 bytes in UTF-8, as each of the two Chinese characters takes three, so
        // the box is 12 + 13 + 16 = 41 bytes. GCM adds no padding to the ciphertext.
        QCOMPARE(first.size(), 12 + message.size() + 16);
        QVERIFY(first.left(12) != second.left(12));
        QCOMPARE(Crypto::openAesGcm(first, key, "context"), message);
        QCOMPARE(Crypto::openAesGcm(second, key, "context"), message);
    }

    // The rows touch the first and last byte of the ciphertext and of the tag, and the first byte
    // of the nonce, to catch a range that is off by one.
    void aesGcmOpenDetectsTampering_data()
    {
        QTest::addColumn<int>("flippedByte"); // index into the box; -1 changes the aad instead
        QTest::newRow("nonce") << 0;
        QTest::newRow("ciphertext") << 12;
        // Index 33: the ciphertext of the 22-byte sample runs from 12 to 33.
        QTest::newRow("last ciphertext byte") << 12 + 21;
        // Index 34, where the tag starts. It ends at 49, the last byte of the box.
        QTest::newRow("tag") << 12 + 22;
        QTest::newRow("last tag byte") << 12 + 22 + 15;
        QTest::newRow("associated data") << -1;
    }

    // Changes one thing after sealing, either one bit of the box or one letter of the associated
    // data, and expects the open to throw. The associated data is not stored in the box, so
    // altering the caller's copy is the only way to make it disagree.
    void aesGcmOpenDetectsTampering()
    {
        QFETCH(int, flippedByte);
        const QByteArray key = Crypto::randomBytes(32);
        QByteArray box = sealedSample(key, "aad");
        QByteArray aad = "aad";
        if (flippedByte < 0)
            aad[0] = 'A';
        else
            box[flippedByte] = char(box[flippedByte] ^ 0x01);
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcm(box, key, aad));
    }

    // Covers the ways an open can fail before or without any tampering: a different key of the
    // right length, keys of 31 and 33 bytes, and boxes that cannot hold both nonce and tag.
    void aesGcmOpenRejectsWrongKeyAndShortBox()
    {
        const QByteArray key = Crypto::randomBytes(32);
        const QByteArray box = sealedSample(key, {});
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcm(box, Crypto::randomBytes(32)));
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcm(box, key.left(31)));
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcm(box, key + 'x'));
        // 27 bytes is one short of the 12 + 16 that even an empty message needs. Without a length
        // check the ciphertext size would come out as 27 - 28 = -1.
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcm(box.left(27), key));
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcm(QByteArray(), key));
        // The shortest valid box: an empty message is nonce and tag only.
        QCOMPARE(Crypto::openAesGcm(Crypto::sealAesGcm({}, key), key), QByteArray());
    }

    // Lengths on both sides of the interesting borders: nothing to encrypt, less than a block, and
    // 524296 bytes, which end in an 8-byte partial block.
    void aesGcmInPlaceBoxesAreTheSameBoxes_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("half a megabyte and a bit") << 524288 + 8;
    }

    // Crosses the two forms in both directions: what is sealed in place opens by value, and what
    // is sealed by value opens in place. That keeps them interchangeable, so data written through
    // one can be read through the other.
    void aesGcmInPlaceBoxesAreTheSameBoxes()
    {
        QFETCH(int, length);
        const QByteArray key = Crypto::randomBytes(32);
        const QByteArray plain = Crypto::randomBytes(length);
        // A frame: a 4-byte header that stays, room for the nonce, the plaintext, room for the tag.
        QByteArray frame = "HEAD" + QByteArray(12, 0) + plain + QByteArray(16, 0);
        // The 4 is the offset where the box begins. Nonce and tag are written into the room left
        // around the plaintext, so the frame keeps its size: an empty plaintext gives 4 + 12 + 0 +
        // 16 = 32 bytes before and after.
        Crypto::sealAesGcmInPlace(frame, 4, key, "aad");
        // The header lies outside the box and must come through unchanged.
        QCOMPARE(frame.left(4), QByteArray("HEAD"));
        QCOMPARE(Crypto::openAesGcm(frame.mid(4), key, "aad"), plain);

        QByteArray box = Crypto::sealAesGcm(plain, key, "aad");
        // On success the array itself becomes the plaintext: the nonce is gone from its front and
        // the tag from its end, so it is 28 bytes shorter.
        Crypto::openAesGcmInPlace(box, key, "aad");
        QCOMPARE(box, plain);
    }

    // The in-place forms keep the refusals of the by-value ones, and sealing adds one of its own
    // for a frame too small for nonce and tag.
    void aesGcmInPlaceRefusesWhatDoesNotOpen()
    {
        const QByteArray key = Crypto::randomBytes(32);
        QByteArray tampered = Crypto::sealAesGcm("some bytes", key, "aad");
        // Index 14 is the third ciphertext byte, behind the 12 bytes of nonce.
        tampered[14] = char(tampered[14] ^ 0x01);
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcmInPlace(tampered, key, "aad"));
        QByteArray other = Crypto::sealAesGcm("some bytes", key, "aad");
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcmInPlace(other, key, "other"));
        QByteArray tooShort(27, 0);
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcmInPlace(tooShort, key, {}));
        // Behind the 4-byte header only 16 bytes are left, 12 fewer than the 28 that nonce and tag
        // take. Sealing has to notice this before it writes, or it would run past the end of the
        // frame.
        QByteArray noRoom(20, 0);
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::sealAesGcmInPlace(noRoom, 4, key, {}));
    }

    // `change` names the one thing that differs from the sealed box, and `opens` says whether the
    // open should succeed. The first row is the control that shows the setup itself works.
    void aesGcmOpensIntoABufferOrLeavesItBlank_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the box as sealed") << "none" << true;
        QTest::newRow("a ciphertext byte flipped") << "ciphertext" << false;
        QTest::newRow("a tag byte flipped") << "tag" << false;
        QTest::newRow("other associated data") << "context" << false;
        QTest::newRow("another key") << "key" << false;
    }

    // Opens into memory the caller owns. On success it holds the plaintext; when the tag does not
    // match, the call throws and leaves zeros, so a caller that swallows the exception cannot go
    // on to use unauthenticated data.
    void aesGcmOpensIntoABufferOrLeavesItBlank()
    {
        QFETCH(QString, change);
        QFETCH(bool, opens);
        const QByteArray key = Crypto::randomBytes(32);
        // A quarter of a megabyte, sixteen thousand blocks and more, so a large amount of output
        // may exist by the time the tag is compared.
        const QByteArray plain = Crypto::randomBytes(262144);
        QByteArray box = Crypto::sealAesGcm(plain, key, "aad");
        if (change == u"ciphertext")
            box[100] = char(box[100] ^ 0x01);
        else if (change == u"tag")
            box[box.size() - 1] = char(box[box.size() - 1] ^ 0x01);
        // The buffer starts as 'x', not zero; otherwise the check for zeros would also pass if the
        // open had never touched it. It has the plaintext's size, 28 bytes less than the box.
        QByteArray buffer(plain.size(), 'x');
        // Wrapped in a lambda so that the same call serves the row that succeeds and the rows that
        // must throw. A wrong key or wrong associated data is chosen here, while damage to the box
        // was done above.
        const auto open = [&] {
            Crypto::openAesGcmInto(box, buffer.data(), change == u"key" ? Crypto::randomBytes(32) : key,
                                   change == u"context" ? "other" : "aad");
        };
        if (opens) {
            open();
            QCOMPARE(buffer, plain);
        } else {
            QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, open());
            // Nothing of what the cipher produced stays: mostly the right bytes, unauthenticated.
            QCOMPARE(buffer, QByteArray(plain.size(), 0));
        }
        // These two calls run for every row: a box one byte below the minimum, and a key of 16
        // bytes instead of 32.
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcmInto(QByteArray(27, 0), buffer.data(), key, {}));
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::openAesGcmInto(box, buffer.data(), QByteArray(16, 1), {}));
    }

    // AES also knows 16-byte keys and GCM other nonce lengths, yet this interface takes only 32
    // and 12 bytes. A fixed nonce length is what lets an open find the ciphertext without a length
    // field.
    void aesGcmSealRejectsBadKeyOrNonce()
    {
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::sealAesGcm("x", QByteArray(16, 1)));
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::sealAesGcm("x", QByteArray(32, 1), {}, QByteArray(16, 0)));
    }

    // RFC 4231, test cases 1 to 7.
    void hmacSha256KnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("1") << QByteArray(20, 0x0b) << QByteArray("Hi There")
                           << hex("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
        QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                           << hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
        QTest::newRow("3") << QByteArray(20, char(0xaa)) << QByteArray(50, char(0xdd))
                           << hex("773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe");
        QTest::newRow("4") << hex("0102030405060708090a0b0c0d0e0f10111213141516171819") << QByteArray(50, char(0xcd))
                           << hex("82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b");
        // This vector gives only the first 16 bytes of the code, so the test compares just that
        // many.
        QTest::newRow("5 (truncated to 128 bits)") << QByteArray(20, 0x0c) << QByteArray("Test With Truncation")
                                                   << hex("a3b6167473100ee06e0c796c2955552b");
        // 131 bytes exceed the 64-byte block of SHA-256, so HMAC first replaces the key with its
        // hash. Row 7 does the same with a message that is longer than a block too.
        QTest::newRow("6") << QByteArray(131, char(0xaa))
                           << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                           << hex("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
        QTest::newRow("7") << QByteArray(131, char(0xaa))
                           << QByteArray("This is a test using a larger than block-size key and a larger than "
                                         "block-size data. The key needs to be hashed before being used by the "
                                         "HMAC algorithm.")
                           << hex("9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2");
    }

    // Runs each vector through three routes that must agree: the one-call function, a signer
    // reused for several messages, and a stream fed in pieces. The one-call result is checked
    // against the vector first and then serves as the reference for the others.
    void hmacSha256KnownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        const QByteArray mac = Crypto::hmacSha256(key, message);
        QCOMPARE(mac.size(), 32);
        // Shortening the computed code to the length of the expected one lets row 5, with 16
        // bytes, share the test. The size check before it makes sure the full 32 bytes were
        // returned.
        QCOMPARE(mac.left(expected.size()).toHex(), expected.toHex());

        // A signer keyed once gives the same code for every message it signs, in any order.
        Crypto::HmacSha256Signer signer(key);
        QCOMPARE(signer.sign(message), mac);
        // Signing an empty message between two equal ones would show any state carried over: the
        // third result has to match the first.
        QCOMPARE(signer.sign(QByteArray()), Crypto::hmacSha256(key, QByteArray()));
        QCOMPARE(signer.sign(message), mac);

        // A stream given the message in pieces gives the same code; a code taken on the way
        // and a copy that goes on elsewhere leave it as it was.
        const qsizetype half = message.size() / 2;
        // For row 1, "Hi There" is split into 4 and 4 bytes. The order of the steps below matters,
        // since each code depends on exactly what was appended before it.
        Crypto::HmacSha256Stream stream(key);
        stream.append(message.left(half));
        // Copied before the first code is taken, so it shows later that neither appending to nor
        // reading from the source reaches the copy.
        const Crypto::HmacSha256Stream atHalf = stream;
        QCOMPARE(stream.code(), Crypto::hmacSha256(key, message.left(half)));
        // Appending an empty view must leave the code unchanged.
        stream.append(QByteArrayView());
        stream.append(message.mid(half));
        QCOMPARE(stream.code(), mac);
        // Asking twice shows that taking a code does not finish the stream or feed anything into
        // it.
        QCOMPARE(stream.code(), mac);
        Crypto::HmacSha256Stream elsewhere = atHalf;
        elsewhere.append("other end");
        QCOMPARE(elsewhere.code(), Crypto::hmacSha256(key, message.left(half) + "other end"));
        QCOMPARE(atHalf.code(), Crypto::hmacSha256(key, message.left(half)));
        // Assignment over a stream that already holds other data must replace its state
        // completely. Copy construction was covered by `atHalf` and `elsewhere`.
        elsewhere = stream;
        QCOMPARE(elsewhere.code(), mac);
    }

    void sha256KnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QByteArray()
                               << hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        // 56 bytes of message plus the 9 that SHA-256 padding needs at least make 65, one more
        // than a block, so the padding spills into a second block.
        QTest::newRow("448 bits") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                  << hex("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    }

    void sha256KnownAnswers()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, expected);
        QCOMPARE(Crypto::sha256(data).toHex(), expected.toHex());
    }

    // RFC 7914 section 11 and the widely published PBKDF2-HMAC-SHA256 vectors.
    void pbkdf2KnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("expected");
        // The 64 bytes expected are two output blocks of 32, so the block counter of the
        // derivation is covered along with the hashing.
        QTest::newRow("RFC 7914, 1 iteration")
            << QByteArray("passwd") << QByteArray("salt") << 1
            << hex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                   "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        QTest::newRow("RFC 7914, 80000 iterations")
            << QByteArray("Password") << QByteArray("NaCl") << 80000
            << hex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                   "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
        QTest::newRow("2 iterations") << QByteArray("password") << QByteArray("salt") << 2
                                      << hex("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
        // 40 bytes are one full block and the first 8 of a second, which checks that the last
        // block is cut and not rounded up.
        QTest::newRow("40 bytes, long password and salt")
            << QByteArray("passwordPASSWORDpassword") << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096
            << hex("348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
        // The explicit lengths 9 and 5 are needed because QByteArray would otherwise stop at the
        // zero byte and take only "pass" and "sa".
        QTest::newRow("embedded zero bytes") << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096
                                             << hex("89b69d0516f829893c696226650a8687");
    }

    void pbkdf2KnownAnswers()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, expected);
        // The length asked for is the length of the expected bytes, so a new row needs no column
        // for it.
        QCOMPARE(Crypto::pbkdf2Sha256(password, salt, iterations, int(expected.size())).toHex(), expected.toHex());
    }

    // Zero rounds or zero bytes would produce a key that protects nothing, so both are errors, not
    // an empty result.
    void pbkdf2RejectsZeroIterationsOrLength()
    {
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::pbkdf2Sha256("p", "s", 0, 32));
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::pbkdf2Sha256("p", "s", 1, 0));
    }

    // Draws 16 values of 32 bytes and counts the different ones in a set, where a repeat would be
    // absorbed and leave fewer than 16. A chance repeat among 256-bit values is too unlikely to
    // matter. A length of zero is valid and gives an empty array; a negative one throws.
    void randomBytesAreFreshEachCall()
    {
        QCOMPARE(Crypto::randomBytes(0), QByteArray());
        QSet<QByteArray> seen;
        for (int i = 0; i < 16; ++i) {
            const QByteArray random = Crypto::randomBytes(32);
            QCOMPARE(random.size(), 32);
            seen.insert(random);
        }
        QCOMPARE(seen.size(), 16);
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::randomBytes(-1));
    }

    void constantTimeEquals_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray("secret") << QByteArray("secret") << true;
        QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
        QTest::newRow("last byte differs") << QByteArray("secret") << QByteArray("secreT") << false;
        // Seven bytes, the last of them zero. A comparison that treated the end of the shorter
        // input as zeros would call these equal, so the lengths have to count as well.
        QTest::newRow("prefix") << QByteArray("secret") << QByteArray("secret\0", 7) << false;
        QTest::newRow("empty and not") << QByteArray() << QByteArray("x") << false;
    }

    // Compares in both orders, because a length taken from only the first argument would give
    // different answers for a prefix and its longer partner.
    void constantTimeEquals()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(Crypto::constantTimeEquals(a, b), equal);
        QCOMPARE(Crypto::constantTimeEquals(b, a), equal);
    }
    // RFC 8032, section 7.1, tests 1 and 2.
    void ed25519KnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("seed");
        QTest::addColumn<QByteArray>("publicKey");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("empty message")
            << hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")
            << hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a") << QByteArray()
            << hex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                   "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
        QTest::newRow("one byte")
            << hex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb")
            << hex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c") << hex("72")
            << hex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                   "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    }

    // Ed25519 derives its per-signature value from the seed and the message and uses no random
    // numbers, so a signature can be compared byte for byte. Seeds and public keys are 32 bytes,
    // signatures 64.
    void ed25519KnownAnswers()
    {
        QFETCH(QByteArray, seed);
        QFETCH(QByteArray, publicKey);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, signature);
        QCOMPARE(Crypto::ed25519PublicKey(seed), publicKey);
        QCOMPARE(Crypto::ed25519Sign(seed, message), signature);
        QVERIFY(Crypto::ed25519Verify(publicKey, message, signature));
    }

    // Starts from one valid signature over "backup" and spoils a single part per row: message,
    // signature, key, or one of the lengths.
    void ed25519RefusesWhatItDidNotSign_data()
    {
        const QByteArray seed = hex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
        const QByteArray publicKey = Crypto::ed25519PublicKey(seed);
        const QByteArray signature = Crypto::ed25519Sign(seed, "backup");
        QByteArray flipped = signature;
        // Changes one bit in a copy, so `signature` stays valid for the other rows.
        flipped[10] = char(flipped.at(10) ^ 1);
        QTest::addColumn<QByteArray>("publicKey");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("other message") << publicKey << QByteArray("backuP") << signature;
        QTest::newRow("changed signature") << publicKey << QByteArray("backup") << flipped;
        QTest::newRow("other key") << Crypto::ed25519PublicKey(QByteArray(32, 'k')) << QByteArray("backup") << signature;
        QTest::newRow("short key") << publicKey.left(31) << QByteArray("backup") << signature;
        QTest::newRow("short signature") << publicKey << QByteArray("backup") << signature.left(63);
        QTest::newRow("no signature") << publicKey << QByteArray("backup") << QByteArray();
    }

    void ed25519RefusesWhatItDidNotSign()
    {
        QFETCH(QByteArray, publicKey);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, signature);
        // Keys and signatures of the wrong length also give false here and do not throw, so a
        // caller can pass on received bytes without measuring them first.
        QVERIFY(!Crypto::ed25519Verify(publicKey, message, signature));
        // Signing is different: a seed of 31 bytes throws, because there is no meaningful
        // signature to return.
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, Crypto::ed25519Sign(QByteArray(31, 'k'), message));
    }
};

KIVORA_REGISTER_TEST(CryptoTest)
#include "CryptoTest.moc"
