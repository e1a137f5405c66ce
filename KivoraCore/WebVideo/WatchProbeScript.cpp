/*
 * Builds the JavaScript that looks for the largest playing video in a frame and reports it to the
 * program. Media and page events and a timer all lead to the same report function, which picks a
 * video, lets the position script see it if asked, then posts a message. The C++ side only fills
 * in two placeholders, so both options are fixed when the text is made.
 */
#include "KivoraCore/WebVideo/WebVideoPlaybackProbe.h"

namespace kivora {

// Runs in every frame, in the watch history's script world, where `kivoraMessages.send`
// sends a message to the program.
QString WebVideoPlaybackProbe::scriptSource(bool countsHiddenVideos, bool tracksPositions)
{
    // Size is the part inside the viewport: in one of 1000 by 500, a box from (-200, 100) to (600,
    // 700) counts as 600 by 400. Each side is raised to zero before multiplying, or two negative
    // sides would give a positive area. The listeners capture because media events do not bubble
    // up to the window.
    QString script = QStringLiteral(R"JS((() => {
  const frame = crypto.randomUUID();
  const countsHidden = %HIDDEN%;
  let wasPlaying = false;
  const titleOf = (video) => {
    const metadata = navigator.mediaSession && navigator.mediaSession.metadata;
    const candidates = [metadata && metadata.title, video.getAttribute('title'), document.title];
    const title = candidates.find((text) => typeof text === 'string' && text.length > 0) || '';
    return title.slice(0, 300);
  };
  const report = (event) => {
    let video = null;
    let area = 0;
    const type = event ? event.type : null;
    if (type !== 'pagehide' && (document.visibilityState === 'visible' || countsHidden)) {
      for (const candidate of document.querySelectorAll('video')) {
        if (candidate.paused || candidate.ended || candidate.seeking || candidate.readyState < 3) continue;
        const box = candidate.getBoundingClientRect();
        const width = Math.min(box.right, window.innerWidth) - Math.max(box.left, 0);
        const height = Math.min(box.bottom, window.innerHeight) - Math.max(box.top, 0);
        const size = Math.max(0, width) * Math.max(0, height);
        if (size > area || (countsHidden && video === null)) {
          video = candidate;
          area = size;
        }
      }
    }
    %TRACK%
    if (video === null && !wasPlaying) return;
    wasPlaying = video !== null;
    const message = { frame };
    if (video !== null) {
      const title = titleOf(video);
      message.area = area;
      message.title = title;
      message.id = location.href + '|' + video.currentSrc + '|' + title;
    }
    kivoraMessages.send('watchHistory', message);
  };
  for (const name of ['loadedmetadata', 'canplay', 'playing', 'pause', 'ended', 'seeking', 'seeked', 'waiting',
                      'emptied', 'visibilitychange', 'pagehide'])
    window.addEventListener(name, report, true);
  setInterval(() => report(null), 350);
})();
)JS");
    script.replace(QStringLiteral("%HIDDEN%"), countsHiddenVideos ? QStringLiteral("true") : QStringLiteral("false"));
    // Stands before the script's early return, so the position script is called even when no video
    // plays.
    script.replace(QStringLiteral("%TRACK%"),
                   tracksPositions ? QStringLiteral("window.trackWebsitePosition(video, event);") : QString());
    return script;
}

} // namespace kivora
