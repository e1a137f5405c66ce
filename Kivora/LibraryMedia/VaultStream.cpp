/*
 * Serves a vault file to libmpv as a custom stream: opening creates a reader of its own for the
 * stream, and its pointer is the cookie that the read, seek and size calls get until close deletes
 * it.
 */
#include "Kivora/LibraryMedia/VaultStream.h"

#include "KivoraCore/Video/VaultReader.h"

#include <mpv/client.h>

#include <cstring>
#include <exception>
#include <limits>

namespace kivora {

int vaultStreamOpen(void *userData, char *address, mpv_stream_cb_info *info)
{
    if (!userData || !address || !info)
        return MPV_ERROR_LOADING_FAILED;
    if (std::strcmp(address, vaultStreamAddress) != 0)
        return MPV_ERROR_LOADING_FAILED;
    const VaultInput input = static_cast<const MediaSource *>(userData)->input();
    VaultReader *reader = nullptr;
    // A C++ exception must not unwind through libmpv's C frames, so a failed open becomes an error
    // code.
    try {
        reader = new VaultReader(input.media, input.folder, input.key);
    } catch (const std::exception &) {
        return MPV_ERROR_LOADING_FAILED;
    }
    info->cookie = reader;
    info->read_fn = vaultStreamRead;
    info->seek_fn = vaultStreamSeek;
    info->size_fn = vaultStreamSize;
    info->close_fn = vaultStreamClose;
    info->cancel_fn = nullptr;
    return 0;
}

int64_t vaultStreamRead(void *cookie, char *buffer, uint64_t count)
{
    // The reader takes a signed count, so a larger value would turn negative in the cast below.
    if (!cookie || !buffer || count > uint64_t(std::numeric_limits<int64_t>::max()))
        return -1;
    try {
        return static_cast<VaultReader *>(cookie)->read(buffer, qint64(count));
    } catch (const std::exception &) {
        return -1;
    }
}

int64_t vaultStreamSeek(void *cookie, int64_t offset)
{
    if (!cookie || offset < 0)
        return -1;
    // libmpv expects the new position on success, so 0 is a valid result here and not a failure.
    return static_cast<VaultReader *>(cookie)->seek(quint64(offset)) ? offset : -1;
}

int64_t vaultStreamSize(void *cookie)
{
    if (!cookie)
        return -1;
    return static_cast<VaultReader *>(cookie)->media().size;
}

void vaultStreamClose(void *cookie)
{
    delete static_cast<VaultReader *>(cookie);
}

} // namespace kivora
