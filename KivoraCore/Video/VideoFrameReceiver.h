#pragma once

#include <QByteArray>
#include <QIODevice>

#include <optional>
#include <vector>

namespace kivora {

/// Takes the frames of one connection (a 4-byte big-endian length, then a box of that many
/// bytes) as their bytes come, each read going straight into the memory of the frame's box.
/// From an unbuffered socket that is the only copy: from the system's socket into the box.
/// What arrived of a frame stays here until the rest of it comes.
class VideoFrameReceiver {
public:
    /// Frames whose box is 28 … `limit` bytes long.
    explicit VideoFrameReceiver(qint64 limit);

    /// Reads what `device` has of the next frame: its box once the whole frame arrived, none
    /// while some of it is still to come (also when the device ended or failed; the caller
    /// tells those apart). PairingFailure "视频响应长度无效。" for a length outside 28 … limit,
    /// as soon as its 4 bytes are read.
    std::optional<QByteArray> receive(QIODevice &device);
    /// Keeps the array of a box handed on: a later box takes its memory (already in use, so no
    /// fresh pages) once no one else holds it.
    void keep(QByteArray box);

private:
    /// Makes ready for the next frame's length.
    void startNextFrame();
    /// An array that no one else holds, to receive the next box into; an empty one otherwise.
    QByteArray spareBox();

    qint64 m_limit;
    char m_length[4] = {};
    qint64 m_lengthRead = 0;
    /// Sized to the frame's length once that was read and checked.
    std::optional<QByteArray> m_box;
    qint64 m_boxRead = 0;
    std::vector<QByteArray> m_kept;
};

} // namespace kivora
