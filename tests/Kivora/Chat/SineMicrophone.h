#pragma once

// A private PulseAudio server for one test process: its default source is a 440 Hz sine
// (the microphone), its default sink a null sink (the speakers). Its runtime folder, home
// and socket live in a temporary folder of their own, removed with the object; the process
// talks to it through PULSE_SERVER, set before anything opens an audio device.

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kivora::test {

class SineMicrophone {
public:
    SineMicrophone();
    ~SineMicrophone();

    /// The server answered and the sine source is the default input.
    bool ready() const { return m_ready; }
    QString failure() const { return m_failure; }

private:
    QTemporaryDir m_folder;
    QProcess m_server;
    bool m_ready = false;
    QString m_failure;
};

/// What ffprobe reads of the audio file `path`: its first stream's fields, with the
/// container's "format_name" and "duration" added.
QJsonObject probedAudio(const QString &path);

} // namespace kivora::test
