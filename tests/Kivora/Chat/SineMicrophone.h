#pragma once

// A private PulseAudio server for one test process: its default source is a 440 Hz sine
// (the microphone), its default sink a null sink (the speakers). Its runtime folder, home
// and socket live in a temporary folder of their own, removed with the object; the process
// talks to it through PULSE_SERVER, set before anything opens an audio device.
//
// A second source, the poured microphone, hands on whatever samples the test pours into
// it as fast as the server reads them, not at the pace of a clock: a recording reaches a
// minute of sound in a few seconds.

#include <QAudioDevice>
#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <thread>

namespace kivora::test {

class SineMicrophone {
public:
    SineMicrophone();
    ~SineMicrophone();

    /// The server answered and the sine source is the default input.
    bool ready() const { return m_ready; }
    QString failure() const { return m_failure; }

    /// The poured microphone, as Qt lists it; a null device when the server has none.
    static QAudioDevice pouredMicrophone();
    /// Pours `seconds` of a 24 kHz mono tone into the poured microphone, in the background;
    /// the next pour or the end of the object waits for it.
    void pour(double seconds);

private:
    void waitForPour();

    QTemporaryDir m_folder;
    QProcess m_server;
    std::thread m_pouring;
    bool m_ready = false;
    QString m_failure;
};

/// What ffprobe reads of the audio file `path`: its first stream's fields, with the
/// container's "format_name" and "duration" added.
QJsonObject probedAudio(const QString &path);

} // namespace kivora::test
