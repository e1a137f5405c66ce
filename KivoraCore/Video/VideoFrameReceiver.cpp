#include "KivoraCore/Video/VideoFrameReceiver.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"

#include <QtEndian>

#include <algorithm>

namespace kivora {

namespace {

/// Boxes kept for their memory: the reply opener holds two at most while one is received.
constexpr size_t keptBoxes = 4;

} // namespace

VideoFrameReceiver::VideoFrameReceiver(qint64 limit)
    : m_limit(limit)
{
}

std::optional<QByteArray> VideoFrameReceiver::receive(QIODevice &device)
{
    // A closed socket has nothing more; the caller tells why.
    if (!device.isReadable())
        return std::nullopt;
    constexpr qint64 lengthBytes = sizeof m_length;
    while (m_lengthRead < lengthBytes) {
        const qint64 read = device.read(m_length + m_lengthRead, lengthBytes - m_lengthRead);
        if (read <= 0)
            return std::nullopt;
        m_lengthRead += read;
    }
    if (!m_box) {
        const quint32 length = qFromBigEndian<quint32>(m_length);
        if (length < VideoPlaybackLAN::smallestFrame || length > m_limit)
            throw PairingFailure(QStringLiteral("视频响应长度无效。"));
        m_box = spareBox();
        // An array that no one else holds and that is large enough keeps its memory.
        m_box->resize(qsizetype(length));
        m_boxRead = 0;
    }
    QByteArray &box = *m_box;
    while (m_boxRead < box.size()) {
        const qint64 read = device.read(box.data() + m_boxRead, box.size() - m_boxRead);
        if (read <= 0)
            return std::nullopt;
        m_boxRead += read;
    }
    std::optional<QByteArray> whole = std::move(m_box);
    startNextFrame();
    return whole;
}

void VideoFrameReceiver::keep(QByteArray box)
{
    if (m_kept.size() >= keptBoxes)
        m_kept.erase(m_kept.begin());
    m_kept.push_back(std::move(box));
}

void VideoFrameReceiver::startNextFrame()
{
    m_lengthRead = 0;
    m_box.reset();
    m_boxRead = 0;
}

QByteArray VideoFrameReceiver::spareBox()
{
    const auto free = std::find_if(m_kept.begin(), m_kept.end(), [](const QByteArray &box) { return box.isDetached(); });
    if (free == m_kept.end())
        return {};
    QByteArray box = std::move(*free);
    m_kept.erase(free);
    return box;
}

} // namespace kivora
