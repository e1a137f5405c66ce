#pragma once

#include "KivoraCore/Video/VaultMedia.h"

#include <mpv/stream_cb.h>

#include <cstdint>

namespace kivora {

/// What the player hands libmpv as the context of its "kivoravault" stream protocol: the
/// one vault video the protocol serves. Read-only once made; it outlives the player's handle.
class MediaSource {
public:
    explicit MediaSource(VaultInput input) : m_input(std::move(input)) {}

    const VaultInput &input() const { return m_input; }

private:
    VaultInput m_input;
};

/// The one address the "kivoravault" protocol opens.
inline constexpr char vaultStreamAddress[] = "kivoravault://video";

/// The protocol's callbacks, called by libmpv on its own threads. The open callback gives each
/// opened stream a VaultReader of its own as cookie, so the plain video never touches disk.
/// Opening answers 0 or MPV_ERROR_LOADING_FAILED (−13) for any failure (a missing argument, any
/// other address, a vault file that cannot be opened).
int vaultStreamOpen(void *userData, char *address, mpv_stream_cb_info *info);
/// Bytes copied from the stream's position; 0 at the end; −1 for a bad argument or a chunk that
/// fails to open (damaged, missing or short).
int64_t vaultStreamRead(void *cookie, char *buffer, uint64_t count);
/// Moves to `offset` (the plaintext size itself is allowed) and answers it; −1 for an offset
/// outside the media, which keeps the position.
int64_t vaultStreamSeek(void *cookie, int64_t offset);
/// The media's plaintext size, never the larger size of the sealed file; −1 without a cookie.
int64_t vaultStreamSize(void *cookie);
/// Closes the stream's reader.
void vaultStreamClose(void *cookie);

} // namespace kivora
