/*
 * Follows one video at a time in each frame, puts it back to its saved position and reports how
 * far it has played. Each call of `trackWebsitePosition` picks a video; a fresh `state` starts
 * when the video, its source, the frame's address or the top address changes. That state passes
 * through steps in order: bind to learn the page, seek to the saved position if one was offered,
 * then post positions. A step that cannot finish yet returns, and a later call goes on from there.
 * An answer of false drops the state, so that a later call binds again.
 */
#include "KivoraCore/WebVideo/WebsitePlayback.h"

namespace kivora {

// Runs in every frame, in the watch history's script world, where `kivoraMessages.post`
// sends a message to the program and resolves with its reply.
QString WebsitePlayback::scriptSource()
{
    // No position is posted while `target` is set, so a video that has just loaded at 0 does not
    // overwrite the saved one. The lengths must agree within 0.5 percent or 1 second, whichever is
    // larger: a saved length of 600 s allows 3 s, one of 100 s allows 1 s. A clip of another
    // length is thus neither moved nor reported. At most 3 seeks are made, at least 700 ms apart,
    // to come within 0.25 s. Replies test `state === current` because the state may have been
    // replaced while the message was under way.
    return QStringLiteral(R"JS((() => {
  const frame = crypto.randomUUID();
  let state = null;
  const checkpoints = ['pause', 'seeked', 'ended', 'pagehide'];
  const post = (body) => kivoraMessages.post('websitePosition', body);
  const topAddress = () => { try { return window.top.location.href; } catch (error) { return null; } };
  const inSeekable = (video, target) => {
    for (let i = 0; i < video.seekable.length; i++)
      if (video.seekable.start(i) <= target && target <= video.seekable.end(i)) return true;
    return false;
  };
  window.trackWebsitePosition = (playing, event) => {
    const type = event ? event.type : null;
    const checkpoint = checkpoints.includes(type);
    let video = null;
    if (checkpoint && state && (type === 'pagehide' || event.target === state.video)) video = state.video;
    else if (playing) video = playing;
    else if ((type === 'loadedmetadata' || type === 'canplay') && !(state && state.played)) video = event.target;
    else if (state && state.target !== null && state.video.isConnected) video = state.video;
    if (!video || video.tagName !== 'VIDEO' || !isFinite(video.duration) || !(video.duration > 0)) return;
    const top = topAddress();
    const key = location.href;
    if (!state || state.video !== video || state.key !== key || state.top !== top || state.source !== video.currentSrc)
      state = { video, key, top, source: video.currentSrc, played: false, page: null, binding: false,
                target: null, savedDuration: null, attempts: 0, lastSeek: -Infinity };
    const current = state;
    if (video === playing) current.played = true;
    if (current.page === null) {
      if (current.binding) return;
      current.binding = true;
      post({ bind: true, frame, top }).then((reply) => {
        if (state === current && reply && typeof reply.page === 'string') {
          current.page = reply.page;
          if (typeof reply.seconds === 'number' && typeof reply.duration === 'number') {
            current.target = reply.seconds;
            current.savedDuration = reply.duration;
          }
        }
      }).catch(() => {}).finally(() => { current.binding = false; });
      return;
    }
    if (current.target !== null) {
      const tolerance = Math.max(1, current.savedDuration * 0.005);
      if (Math.abs(video.duration - current.savedDuration) > tolerance) return;
      if (video.seeking || video.seekable.length === 0) return;
      if (Math.abs(video.currentTime - current.target) > 0.25) {
        if (!inSeekable(video, current.target)) return;
        if (performance.now() - current.lastSeek < 700) return;
        if (current.attempts < 3) {
          current.attempts += 1;
          current.lastSeek = performance.now();
          try { video.currentTime = current.target; } catch (error) {}
          return;
        }
      }
      current.target = null;
      current.played = true;
    }
    if (!current.played || video.seeking || !isFinite(video.currentTime) || !(playing || checkpoint)) return;
    const box = video.getBoundingClientRect();
    post({ frame, top, page: current.page, seconds: video.currentTime, duration: video.duration,
           area: box.width * box.height, ended: video.ended, checkpoint }).then((reply) => {
      if (reply === false && state === current) state = null;
    }).catch(() => {});
  };
})();
)JS");
}

} // namespace kivora
