/*
 * Turns microphone sound into an in-memory draft and plays clips from memory, with one recording
 * and one player at a time. start() opens the audio source and connects it to readMicrophone(),
 * which passes samples to the encoder; finish() closes the encoded file, reads it back into the
 * draft and deletes it. Reaching the limit only sets a flag, so the owner has to call tick()
 * periodically for the recording to end and for a clip that ran out to be released. Recording and
 * playback keep separate members, and discard() clears both.
 */
#include "Kivora/Chat/VoiceComposer.h"

#include "Kivora/Chat/VoiceClipWriter.h"
#include "KivoraCore/FamilyCloud/PrivateFiles.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"

#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSource>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace kivora {

namespace {

// Counted in samples, since the writer reports its progress that way: 60 s at 24,000 samples per
// second is 1,440,000.
constexpr qint64 voiceLimitSamples = qint64(VoiceComposer::limitSeconds) * VoiceClipWriter::sampleRate;

QAudioFormat voiceCaptureFormat()
{
    QAudioFormat format;
    format.setSampleRate(VoiceClipWriter::sampleRate);
    format.setChannelCount(VoiceClipWriter::channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

VoiceComposer::VoiceComposer(QObject *parent)
    : VoiceComposer([] { return QMediaDevices::defaultAudioInput(); }, parent)
{
}

// The function is stored, not its result: start() calls it each time, so a microphone chosen
// between two recordings is picked up.
VoiceComposer::VoiceComposer(Microphone microphone, QObject *parent)
    : QObject(parent)
    , m_microphone(std::move(microphone))
{
}

VoiceComposer::~VoiceComposer()
{
    // The writer is released before its file is removed.
    dropRecorder();
    dropFile();
    stopPlayback();
}

QString VoiceComposer::playingID() const
{
    return m_playing ? uuidText(*m_playing) : QString();
}

QString VoiceComposer::file() const
{
    return m_file;
}

// This desktop asks no per-program permission for the microphone: a recording starts at
// once, and a computer without a microphone is told to check it.
void VoiceComposer::start()
{
    if (m_recording)
        return;
    // Clears the previous draft and playback first, so a start that fails below leaves no old
    // draft behind.
    discard();
    const QAudioDevice device = m_microphone ? m_microphone() : QAudioDevice();
    try {
        // A device that cannot deliver the writer's sample format is treated like a missing one;
        // nothing here resamples.
        if (device.isNull() || !device.isFormatSupported(voiceCaptureFormat()))
            throw PairingFailure(notStartedText);
        m_folder = newPrivateFolder();
        m_file = m_folder->filePath(uuidText(QUuid::createUuid())
                                    + QStringLiteral(".m4a"));
        m_writer = std::make_unique<VoiceClipWriter>(m_file);
        m_recorder = std::make_unique<QAudioSource>(device, voiceCaptureFormat());
        m_limitReached = false;
        m_input = m_recorder->start();
        if (!m_input || m_recorder->error() != QAudio::NoError)
            throw PairingFailure(notStartedText);
        connect(m_input, &QIODevice::readyRead, this, &VoiceComposer::readMicrophone);
    } catch (...) {
        // Any step above may have left a folder, a writer or a source behind; discard() releases
        // whichever exist, and m_recording is still false when the caller gets the exception.
        discard();
        throw;
    }
    m_recording = true;
    m_elapsed = 0;
    emit changed();
}

void VoiceComposer::readMicrophone()
{
    if (!m_input || !m_writer || m_limitReached)
        return;
    QByteArray pcm = m_input->readAll();
    // Room in bytes, two for each mono 16-bit sample. With 1,439,000 samples written, 2,000 bytes
    // remain, so a chunk of 4,800 is cut to 2,000 and the limit is reached. A chunk that fits
    // exactly sets the flag too.
    const qint64 room = (voiceLimitSamples - m_writer->samples()) * 2;
    if (pcm.size() >= room) {
        pcm.truncate(room);
        m_limitReached = true;
    }
    // At the limit the microphone's data is ignored; the next tick finishes the recording.
    m_writer->write(pcm);
}

bool VoiceComposer::microphoneRuns() const
{
    // At the limit this reports false although the device may still deliver, which is what makes
    // tick() call finish().
    if (!m_recorder || m_limitReached)
        return false;
    // Idle counts as running: the source is open and merely has no data at the moment.
    const QAudio::State state = m_recorder->state();
    return (state == QAudio::ActiveState || state == QAudio::IdleState) && m_recorder->error() == QAudio::NoError;
}

void VoiceComposer::finish()
{
    if (!m_recording || m_file.isEmpty())
        return;
    // Takes what the device still holds; after stopMicrophone() the input pointer is gone and that
    // sound would be lost.
    readMicrophone();
    stopMicrophone();
    m_recording = false;
    // A failure is held back so that the cleanup and the change signal below run first, then it is
    // thrown to the caller.
    std::exception_ptr failure;
    try {
        if (!m_writer)
            throw PairingFailure(noSoundText);
        // The clip is read back only after the writer has closed it and been released.
        m_writer->close();
        dropRecorder();
        QFile clip(m_file);
        if (!clip.open(QIODevice::ReadOnly))
            throw KivoraError(clip.errorString());
        // The whole clip goes into memory because dropFile() deletes the file below.
        const QByteArray bytes = clip.readAll();
        const double seconds = VoiceClipWriter::durationSeconds(m_file);
        if (seconds <= 0)
            throw PairingFailure(noSoundText);
        m_elapsed = std::min(seconds, limitSeconds);
        m_draft = bytes;
    } catch (...) {
        failure = std::current_exception();
    }
    dropRecorder();
    dropFile();
    emit changed();
    if (failure)
        std::rethrow_exception(failure);
}

void VoiceComposer::discard()
{
    dropRecorder();
    m_recording = false;
    m_elapsed = 0;
    m_draft.reset();
    dropFile();
    stopPlayback();
    emit changed();
}

void VoiceComposer::tick()
{
    if (m_recorder && m_recording) {
        if (microphoneRuns()) {
            readMicrophone();
            // Elapsed time follows the samples written, not a clock: 36,000 samples show as 1.5 s.
            const double seconds = m_writer ? double(m_writer->samples()) / VoiceClipWriter::sampleRate : 0;
            m_elapsed = std::min(seconds, limitSeconds);
            emit changed();
        } else {
            finish();
        }
    }
    // A clip still loading is not playing yet either: only one that reached its end is let go.
    if (m_player && m_player->mediaStatus() == QMediaPlayer::EndOfMedia && (m_playing || m_previewing))
        stopPlayback();
}

// Signals are disconnected before stop() so that stopping cannot call back into this object. The
// player goes before the output and the buffer it uses, and clearing m_lastID makes the next
// toggle() load its clip afresh.
void VoiceComposer::stopPlayback()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
    }
    m_player.reset();
    m_output.reset();
    m_clip.reset();
    m_playing.reset();
    m_previewing = false;
    m_lastID.reset();
    emit changed();
}

void VoiceComposer::toggle(const QByteArray &bytes, const std::optional<QUuid> &id)
{
    // The draft has no id, so an empty m_playing cannot tell a sounding draft from silence;
    // m_previewing does.
    const bool sounding = id ? m_playing == id : m_previewing;
    // Pausing keeps the player and m_lastID. Toggling clip A three times plays, pauses and resumes
    // it, while toggling B after A takes the loading branch below.
    if (m_player && sounding) {
        m_player->pause();
        m_playing.reset();
        m_previewing = false;
        emit changed();
        return;
    }
    if (!m_player || m_lastID != id) {
        stopPlayback();
        m_clip = std::make_unique<QBuffer>();
        // The data must be set before the buffer is opened, as QBuffer refuses new data while
        // open.
        m_clip->setData(bytes);
        m_clip->open(QIODevice::ReadOnly);
        m_output = std::make_unique<QAudioOutput>();
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
        // The player is let go after its own signal has returned.
        connect(m_player.get(), &QMediaPlayer::errorOccurred, this, [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    stopPlayback();
                    emit playbackFailed(cannotPlayText);
                },
                Qt::QueuedConnection);
        });
        // The player reads from the buffer while it plays, so m_clip has to outlive it; the URL
        // only hints at the kind of media.
        m_player->setSourceDevice(m_clip.get(), QUrl(QStringLiteral("voice.m4a")));
        m_lastID = id;
    }
    m_player->play();
    if (m_player->error() != QMediaPlayer::NoError) {
        stopPlayback();
        throw PairingFailure(cannotPlayText);
    }
    // At most one of the two is set: an id marks a chat clip, no id marks the draft.
    m_playing = id;
    m_previewing = !id;
    emit changed();
}

// The microphone's device belongs to the audio source, which deletes it when it stops.
void VoiceComposer::stopMicrophone()
{
    // Disconnected and forgotten before stop(), since the pointer would dangle afterwards.
    if (m_input)
        m_input->disconnect(this);
    m_input = nullptr;
    if (m_recorder)
        m_recorder->stop();
}

void VoiceComposer::dropRecorder()
{
    stopMicrophone();
    m_recorder.reset();
    m_writer.reset();
    m_limitReached = false;
}

void VoiceComposer::dropFile()
{
    // An empty name means there is nothing to remove, so repeated calls do no harm.
    if (!m_file.isEmpty())
        QFile::remove(m_file);
    m_file.clear();
    m_folder.reset();
}

} // namespace kivora
