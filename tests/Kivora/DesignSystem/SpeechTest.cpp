/*
 * Checks how text finds a voice and what happens when there is none. QtSpeechSynthesizer is tried
 * directly, with a fixed list of locales or an engine name that does not exist. SpeechVoice is
 * tried over FakeSpeech, which counts the synthesizers made and records what was spoken; it is
 * created before the voices in both tests.
 */
#include "Kivora/DesignSystem/QtSpeechSynthesizer.h"
#include "Kivora/DesignSystem/SpeechVoice.h"
#include "tests/Kivora/DesignSystem/FakeSpeech.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;

class SpeechTest : public QObject {
    Q_OBJECT

private slots:
    void voiceIsChosenByLanguageAndTerritory_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Chinese") << "zh-CN" << "zh_CN";
        QTest::newRow("American English") << "en-US" << "en_US";
        QTest::newRow("underscore form") << "en_US" << "en_US";
        // Another territory of the same language is not taken instead: en-GB finds nothing
        // although en-US is in the list.
        QTest::newRow("British English without a British voice") << "en-GB" << "";
        QTest::newRow("no such language") << "xx-YY" << "";
        QTest::newRow("empty") << "" << "";
    }

    void voiceIsChosenByLanguageAndTerritory()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        const QList<QLocale> available{QLocale(QLocale::English, QLocale::UnitedStates),
                                       QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::German, QLocale::Germany)};
        const std::optional<QLocale> chosen = QtSpeechSynthesizer::localeFor(language, available);
        // No match becomes an empty string, which is what the rows without a voice expect.
        QCOMPARE(chosen ? chosen->name() : QString(), expected);
    }

    void aMissingEngineIsHarmless()
    {
        QtSpeechSynthesizer synthesizer(QStringLiteral("kivora-no-such-engine"));
        synthesizer.speak(QStringLiteral("你好"), QStringLiteral("zh-CN"));
        // The missing engine is noticed with a delay, so the test waits here. The calls after it
        // then run on a synthesizer known to be unavailable.
        QTRY_VERIFY(!synthesizer.isAvailable());
        QVERIFY(!synthesizer.isSpeaking());
        synthesizer.stopImmediately();
        synthesizer.speak(QStringLiteral("你好"), QStringLiteral("zh-CN"));
        QVERIFY(!synthesizer.isSpeaking());
    }

    // Whether a text would be heard is known only once the engine has started: before that,
    // and without an engine, nothing may count on a voice.
    void aMissingEngineCannotSpeak()
    {
        QtSpeechSynthesizer synthesizer(QStringLiteral("kivora-no-such-engine"));
        QVERIFY(!synthesizer.canSpeak());
        // canSpeak() is false both before the engine is started and after the start has failed.
        synthesizer.prepare();
        QTRY_VERIFY(!synthesizer.isAvailable());
        QVERIFY(!synthesizer.canSpeak());
    }

    void eachVoiceHasItsOwnSynthesizerMadeOnFirstUse()
    {
        test::FakeSpeech speech;
        SpeechVoice first;
        SpeechVoice second;
        QCOMPARE(speech.synthesizersMade(), 0);

        QVERIFY(first.speak(QStringLiteral("苹果"), QStringLiteral("zh-CN")));
        QCOMPARE(speech.synthesizersMade(), 1);
        QVERIFY(first.isSpeaking());
        QVERIFY(!second.isSpeaking());

        // Stopping a voice that has not spoken must leave the other one talking.
        second.stop();
        QVERIFY(first.isSpeaking());
        first.stop();
        QVERIFY(!first.isSpeaking());
        QVERIFY(first.speak(QStringLiteral("apple"), QStringLiteral("en-GB")));
        // The count is still 1: the first voice reuses its synthesizer after stop(), and the
        // second has made none.
        QCOMPARE(speech.synthesizersMade(), 1);
        QCOMPARE(speech.spoken().last().toMap().value(QStringLiteral("voice")).toString(), QStringLiteral("default"));
    }

    void aVoiceWithoutEngineSaysSo()
    {
        test::FakeSpeech speech;
        // Set before the voice first speaks, since that is when its synthesizer is made.
        speech.setProperty("available", false);
        SpeechVoice voice;
        QSignalSpy availability(&voice, &SpeechVoice::availableChanged);
        QVERIFY(!voice.speak(QStringLiteral("你好"), QStringLiteral("zh-CN")));
        QVERIFY(!voice.isAvailable());
        // The single signal shows that the voice counted as available until speak() failed.
        QCOMPARE(availability.size(), 1);
        QVERIFY(!voice.isSpeaking());
        QVERIFY(speech.spoken().isEmpty());
    }
};

KIVORA_REGISTER_TEST(SpeechTest)
#include "SpeechTest.moc"
