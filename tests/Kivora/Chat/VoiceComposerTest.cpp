// The voice composer on a private PulseAudio whose microphone is a sine source: a recording
// becomes an in-memory draft in the chat's format (checked with ffprobe), the temporary file
// goes, a computer without a microphone is told so, a recording stops by itself at one minute
// of samples, a clip without samples has no duration, and clips play, pause, resume and
// switch from memory.
#include "Kivora/Chat/VoiceClipWriter.h"
#include "Kivora/Chat/VoiceComposer.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "tests/Kivora/Chat/SineMicrophone.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kivora;
using namespace kivora::test;

namespace {

QString composerFailure(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

// Records for about `seconds`, ticking every 0.2 s like the conversation does.
void recordFor(VoiceComposer &voice, double seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        QTest::qWait(200);
        voice.tick();
    }
}

QJsonObject probedClip(const QByteArray &clip)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("clip.m4a"));
    file.open(QIODevice::WriteOnly);
    file.write(clip);
    file.close();
    return probedAudio(file.fileName());
}

} // namespace

class VoiceComposerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SineMicrophone> m_microphone;
    std::optional<QByteArray> m_clip;

    const QByteArray &clip()
    {
        if (!m_clip) {
            VoiceComposer voice;
            voice.start();
            recordFor(voice, 1.2);
            voice.finish();
            m_clip = *voice.draft();
        }
        return *m_clip;
    }

private slots:
    void initTestCase()
    {
        m_microphone = std::make_unique<SineMicrophone>();
        QVERIFY2(m_microphone->ready(), qPrintable(m_microphone->failure()));
    }

    void cleanupTestCase() { m_microphone.reset(); }

    void aRecordingBecomesADraftInTheChatsFormat()
    {
        VoiceComposer voice;
        voice.start();
        QVERIFY(voice.recording());
        const QString file = voice.file();
        QVERIFY(QFileInfo(file).fileName().endsWith(".m4a"));
        QCOMPARE(QFileInfo(QFileInfo(file).path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        recordFor(voice, 1.6);
        QVERIFY(voice.elapsed() > 0.8);
        voice.start(); // a second start while recording does nothing
        QCOMPARE(voice.file(), file);

        voice.finish();
        QVERIFY(!voice.recording());
        QVERIFY(voice.hasDraft());
        // The sine source hands its samples over in blocks of up to two seconds.
        QVERIFY2(voice.elapsed() > 1.0 && voice.elapsed() < 4.1, qPrintable(QString::number(voice.elapsed())));
        QVERIFY(!QFile::exists(file));
        QVERIFY(voice.file().isEmpty());

        const QJsonObject stream = probedClip(*voice.draft());
        QCOMPARE(stream.value("codec_name").toString(), "aac");
        QCOMPARE(stream.value("sample_rate").toString(), "24000");
        QCOMPARE(stream.value("channels").toInt(), 1);
        QVERIFY(stream.value("format_name").toString().contains("m4a"));
        const int bitRate = stream.value("bit_rate").toString().toInt();
        QVERIFY2(bitRate > 30000 && bitRate < 60000, qPrintable(QString::number(bitRate)));

        voice.discard();
        QVERIFY(!voice.hasDraft());
        QCOMPARE(voice.elapsed(), 0.0);
    }

    void withoutAMicrophoneNothingRecords()
    {
        VoiceComposer voice([] { return QAudioDevice(); }, nullptr);
        QCOMPARE(composerFailure([&] { voice.start(); }), VoiceComposer::notStartedText);
        QVERIFY(!voice.recording());
        QVERIFY(voice.file().isEmpty());
        // Finishing when nothing records does nothing.
        QCOMPARE(composerFailure([&] { voice.finish(); }), QString());
        QVERIFY(!voice.hasDraft());
    }

    // The limit counts the microphone's samples: a microphone that hands over a minute and
    // more of sound at once stops the recording at exactly one minute, a draft of 60 s.
    void aRecordingStopsByItselfAtOneMinute()
    {
        const QAudioDevice poured = SineMicrophone::pouredMicrophone();
        QVERIFY2(!poured.isNull(), "the sound server lists no poured microphone");
        VoiceComposer voice([poured] { return poured; }, nullptr);
        voice.start();
        QVERIFY(voice.recording());
        const QString file = voice.file();
        m_microphone->pour(VoiceComposer::limitSeconds + 5);
        QTRY_VERIFY_WITH_TIMEOUT((voice.tick(), !voice.recording()), 120000);
        QVERIFY(voice.hasDraft());
        QCOMPARE(voice.elapsed(), VoiceComposer::limitSeconds);
        QVERIFY(!QFile::exists(file));
        const QJsonObject stream = probedClip(*voice.draft());
        const double seconds = stream.value("duration").toString().toDouble();
        QVERIFY2(qAbs(seconds - VoiceComposer::limitSeconds) < 0.1, qPrintable(QString::number(seconds)));
        // Ticks after the stop change nothing.
        voice.tick();
        QVERIFY(!voice.recording());
        QVERIFY(voice.hasDraft());
    }

    // A recording that got no samples has no duration: finish's "没有录到声音" case.
    void clipsAreAsLongAsTheirSamples_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("seconds");
        QTest::newRow("no samples") << 0 << 0.0;
        QTest::newRow("one second") << 24000 << 1.0;
        QTest::newRow("a part of a frame") << 300 << 0.0125;
    }

    void clipsAreAsLongAsTheirSamples()
    {
        QFETCH(int, samples);
        QFETCH(double, seconds);
        QTemporaryDir folder;
        const QString path = folder.filePath("clip.m4a");
        VoiceClipWriter writer(path);
        writer.write(QByteArray(samples * 2 + 1, '\x01')); // the odd byte waits for its pair
        writer.close();
        QCOMPARE(writer.samples(), qint64(samples));
        QVERIFY2(qAbs(VoiceClipWriter::durationSeconds(path) - seconds) < 0.03,
                 qPrintable(QString::number(VoiceClipWriter::durationSeconds(path))));
    }

    void aFileThatIsNoAudioIsRefused()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath("clip.m4a"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not audio at all");
        file.close();
        QVERIFY(!composerFailure([&] { VoiceClipWriter::durationSeconds(file.fileName()); }).isEmpty());
    }

    void aNewRecordingDropsTheOldDraftAndStopsThePreview()
    {
        VoiceComposer voice;
        voice.start();
        recordFor(voice, 0.8);
        voice.finish();
        voice.toggle(*voice.draft(), std::nullopt);
        QVERIFY(voice.previewing());
        QVERIFY(!voice.playing());
        voice.start();
        QVERIFY(!voice.previewing());
        QVERIFY(!voice.hasDraft());
        QVERIFY(voice.recording());
        voice.discard();
        QVERIFY(!voice.recording());
    }

    void clipsPauseResumeAndSwitch()
    {
        const QByteArray bytes = clip();
        VoiceComposer voice;
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        voice.toggle(bytes, first);
        QCOMPARE(voice.playing(), first);
        voice.toggle(bytes, first);
        QVERIFY(!voice.playing()); // paused, player kept
        voice.tick();
        voice.toggle(bytes, first);
        QCOMPARE(voice.playing(), first); // resumed
        voice.toggle(bytes, second);
        QCOMPARE(voice.playing(), second);
        // The clip runs out and the next tick releases it.
        QTRY_VERIFY_WITH_TIMEOUT((voice.tick(), !voice.playing().has_value()), 15000);
        voice.toggle(bytes, second);
        QCOMPARE(voice.playing(), second);
        voice.stopPlayback();
        QVERIFY(!voice.playing());
    }

    void aBrokenClipCannotPlay()
    {
        VoiceComposer voice;
        QString reported;
        connect(&voice, &VoiceComposer::playbackFailed, this, [&](const QString &sentence) { reported = sentence; });
        const QString failure = composerFailure([&] { voice.toggle("not audio at all", QUuid::createUuid()); });
        if (failure.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(reported, VoiceComposer::cannotPlayText, 15000);
        else
            QCOMPARE(failure, VoiceComposer::cannotPlayText);
        QVERIFY(!voice.playing());
    }
};

KIVORA_REGISTER_TEST(VoiceComposerTest)
#include "VoiceComposerTest.moc"
