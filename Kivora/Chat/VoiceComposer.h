#pragma once

#include <QAudioDevice>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

class QAudioOutput;
class QAudioSource;
class QBuffer;
class QIODevice;
class QMediaPlayer;
class QTemporaryDir;

namespace kivora {

class VoiceClipWriter;

/// Records one voice message at a time from the microphone into an in-memory draft (AAC in
/// MPEG-4 audio, 24 kHz, mono, 48 kbit/s) and plays the chat's clips from memory, one at a
/// time. The microphone's samples are encoded as they arrive into a temporary file in a
/// private folder, which lives only while a recording runs or is being finished.
///
/// GUI thread. Failures are thrown as PairingFailure with the sentences below, or with the
/// platform's own text.
class VoiceComposer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(bool previewing READ previewing NOTIFY changed)
    Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY changed)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY changed)
    /// The message id sounding now, "" when nothing or the draft sounds.
    Q_PROPERTY(QString playingID READ playingID NOTIFY changed)

public:
    static inline const QString microphoneRefusedText =
        QStringLiteral("请在系统设置中允许 Kivora 使用麦克风，也可以继续发文字。");
    static inline const QString notStartedText = QStringLiteral("录音未能开始，请检查麦克风。");
    static inline const QString noSoundText = QStringLiteral("没有录到声音，请再试一次。");
    static inline const QString cannotPlayText = QStringLiteral("无法播放这条语音。");
    static constexpr double limitSeconds = 60;

    /// The microphone a recording uses; the desktop's default input unless a test names
    /// another (a null device stands for a computer without one).
    using Microphone = std::function<QAudioDevice()>;

    explicit VoiceComposer(QObject *parent = nullptr);
    VoiceComposer(Microphone microphone, QObject *parent);
    ~VoiceComposer() override;

    bool recording() const { return m_recording; }
    bool previewing() const { return m_previewing; }
    bool hasDraft() const { return m_draft.has_value(); }
    const std::optional<QByteArray> &draft() const { return m_draft; }
    double elapsed() const { return m_elapsed; }
    const std::optional<QUuid> &playing() const { return m_playing; }
    QString playingID() const;
    /// The temporary file of the running recording, "" outside one.
    QString file() const;

    /// Starts a recording of at most 60 s, replacing a draft and stopping playback; nothing
    /// while one runs. "录音未能开始，请检查麦克风。" when there is no microphone or it does
    /// not start (nothing records then and no file is left).
    void start();
    /// Ends the running recording and makes it the draft; nothing when none runs.
    /// "没有录到声音，请再试一次。" for a recording without duration (no draft then). The
    /// temporary file is gone afterwards in every case.
    void finish();
    /// Drops the recording, the draft and its file, and stops playback.
    void discard();
    /// The periodic update: the elapsed time, a recording that stopped by itself at its
    /// limit becomes the draft (finish's failures pass on), a clip that ran out is released.
    void tick();
    /// Pauses the clip `id` (none: the draft) when it sounds, resumes it when it is the
    /// paused one, else plays `bytes` from the start in place of whatever was loaded.
    /// "无法播放这条语音。" when the player cannot start.
    void toggle(const QByteArray &bytes, const std::optional<QUuid> &id);
    void stopPlayback();

signals:
    void changed();
    /// A clip failed while it played (it was released): the sentence to show.
    void playbackFailed(const QString &sentence);

private:
    void readMicrophone();
    bool microphoneRuns() const;
    void stopMicrophone();
    void dropRecorder();
    void dropFile();

    Microphone m_microphone;
    std::unique_ptr<QAudioSource> m_recorder;
    QIODevice *m_input = nullptr;
    std::unique_ptr<VoiceClipWriter> m_writer;
    bool m_limitReached = false;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QBuffer> m_clip;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_file;
    bool m_recording = false;
    double m_elapsed = 0;
    std::optional<QByteArray> m_draft;
    std::optional<QUuid> m_playing;
    bool m_previewing = false;
    std::optional<QUuid> m_lastID;
};

} // namespace kivora
