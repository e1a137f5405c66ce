/*
 * Builds the JavaScript for the library player's pages as strings. Three of the scripts are
 * constant, while the observer gets its mode flags and start position written into placeholders.
 * The observer talks to the program through kivoraMessages, which must exist in its world before
 * the first report, and acts on the answer to each report. In probe mode it also leaves its set of
 * encrypted media on the window, where the probe script looks it up, so both have to run in the
 * same world.
 */
#include "KivoraCore/WebVideo/LibraryPageScripts.h"

#include <cmath>

namespace kivora::LibraryPageScripts {

QString historyLock()
{
    // A history call passes only if its address resolves to the current one: on "/a", pushState to
    // "/a" works and "#x" is silently dropped, while a call without an address always passes. The
    // wrappers are neither writable nor configurable, so later page code cannot assign over them.
    // The listeners run in the capture phase and only cancel the default action, so the page's own
    // click handlers still run. composedPath also finds a link that is an ancestor of the clicked
    // element.
    return QStringLiteral(R"JS((() => {
  for (const name of ['pushState', 'replaceState']) {
    const previous = history[name];
    Object.defineProperty(history, name, {
      writable: false, configurable: false,
      value: function (...args) {
        if (args.length > 2 && args[2] !== undefined && args[2] !== null
            && new URL(String(args[2]), location.href).href !== location.href)
          return;
        return previous.apply(history, args);
      },
    });
  }
  window.addEventListener('click', (event) => {
    if (event.composedPath().some((node) => node.tagName === 'A' || node.tagName === 'AREA')) event.preventDefault();
  }, true);
  for (const name of ['submit', 'dragstart', 'drop'])
    window.addEventListener(name, (event) => event.preventDefault(), true);
})();
)JS");
}

QString startText(double start)
{
    // QString::number would write "nan" or "inf", which the script would read as unknown names.
    // Negative zero equals 0 and ends here too.
    if (!std::isfinite(start) || start == 0)
        return QStringLiteral("0.0");
    // 17 significant digits are enough to read any double back exactly, so this text stands if no
    // shorter one does.
    QString text = QString::number(start, 'g', 17);
    // The first precision that survives the round trip wins. For 12.5, one digit reads back as 10
    // and two digits as 12, so three digits give "12.5".
    for (int precision = 1; precision <= 17; ++precision) {
        const QString shorter = QString::number(start, 'g', precision);
        if (shorter.toDouble() == start) {
            text = shorter;
            break;
        }
    }
    // A whole number gets a decimal part, 5 becoming "5.0". Exponent text stays as it is: 90
    // already round-trips with one digit as "9e+01", and appending ".0" would spoil it.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// Position reports are sent in either mode; childPlayback adds the reports of presentation and
// media address. A report goes out through post, whose answer is handed to obey, so the regular
// reports are also how a suspension or replay reaches the page.
QString observer(bool probe, bool childPlayback, double start)
{
    // Position reports wait until the start position is settled. With start 90 in a 600 second
    // video at 0, send seeks and returns; once the position is within 0.5 seconds of 90, the video
    // joins restored and reporting begins. Another seek is tried after 700 ms at the earliest. A
    // start of 0, or one at or past the end, needs no seek. The emptied event clears both records,
    // so newly loaded media is sought again. In a report, checkpoint is null from the timer, true
    // for pause, ended and seeked, and false for other events.
    QString script = QStringLiteral(R"JS((() => {
  const probe = %PROBE%;
  const presents = %CHILD%;
  const reportsSource = %CHILD%;
  const start = %START%;
  const restored = new WeakSet();
  const requested = new WeakMap();
  const encrypted = new WeakSet();
  let lastURL = location.href;
  let presented = false;
  let reported = '';
  let poster = '';
  let posterReady = false;
  let suspended = false;
  if (probe) window.kivoraEncryptedMedia = encrypted;
  const videos = () => Array.from(document.querySelectorAll('video'));
  const visible = (element) => { const box = element.getBoundingClientRect(); return box.width > 1 && box.height > 1; };
  // What the suspension stopped: it plays again when the suspension ends, and nothing else does.
  const held = new Set();
  const hold = (media) => { held.add(media); media.pause(); };
  const obey = (answer) => {
    if (!answer) return;
    const suspend = answer.suspend === true;
    if (suspend) {
      for (const media of document.querySelectorAll('video, audio')) if (!media.paused && !media.ended) hold(media);
    } else if (suspended) {
      for (const media of held) if (media.isConnected && media.paused && !media.ended) media.play().catch(() => {});
      held.clear();
    }
    suspended = suspend;
    if (answer.replay === true) {
      const ended = videos().find((video) => video.ended);
      if (ended) { ended.currentTime = 0; ended.play().catch(() => {}); }
    }
  };
  const post = (report) => kivoraMessages.post('libraryVideo', report).then(obey, () => {});
  const present = () => {
    if (presented) return;
    presented = true;
    requestAnimationFrame(() => requestAnimationFrame(() => post({ presented: true, href: location.href })));
  };
  window.addEventListener('encrypted', (event) => encrypted.add(event.target), true);
  window.addEventListener('emptied', (event) => { restored.delete(event.target); requested.delete(event.target); }, true);
  const send = (event) => {
    if (event && !event.isTrusted) return;
    if (location.href !== lastURL) {
      lastURL = location.href;
      post({ changed: true, href: lastURL });
    }
    const all = videos();
    for (const video of all) {
      video.disablePictureInPicture = true;
      video.disableRemotePlayback = true;
      video.setAttribute('controlslist', 'nodownload noremoteplayback');
    }
    const v = all.find((video) => !video.paused && video.readyState >= 1) || all[0] || null;
    if (presents && !presented && document.readyState === 'complete') {
      const button = document.querySelector('[aria-label*="播放"], [aria-label*="Play"], [class*="play-btn"], [class*="play-button"]');
      if (button && visible(button)) present();
    }
    if (presents && v) {
      if (!presented && visible(v)) {
        if (v.poster && v.poster !== poster) {
          poster = v.poster;
          posterReady = false;
          const image = new Image();
          image.onload = () => { if (v.poster === image.src) { posterReady = true; send(null); } };
          image.src = poster;
        }
        if (v.readyState >= 2 || posterReady || (document.readyState === 'complete' && v.controls)) present();
      }
    }
    if (reportsSource && v && !v.paused && !v.ended && v.readyState >= 2 && isFinite(v.duration) && v.duration > 0
        && !v.mediaKeys && !encrypted.has(v) && /^https:/i.test(v.currentSrc) && v.currentSrc !== reported) {
      reported = v.currentSrc;
      post({ source: reported, duration: v.duration, href: location.href });
    }
    if (!v || !isFinite(v.duration) || !(v.duration > 0) || v.seekable.length === 0) return;
    if (!restored.has(v)) {
      if (start > 0 && start < v.duration && Math.abs(v.currentTime - start) > 0.5) {
        const last = requested.has(v) ? requested.get(v) : -Infinity;
        if (v.seeking || performance.now() - last < 700) return;
        requested.set(v, performance.now());
        try { v.currentTime = start; } catch (error) {}
        return;
      }
      restored.add(v);
    }
    const type = event ? event.type : null;
    const checkpoint = type === null ? null : ['pause', 'ended', 'seeked'].includes(type);
    post({ seconds: v.currentTime, duration: v.duration, ended: v.ended, checkpoint, href: location.href });
  };
  for (const name of ['loadedmetadata', 'loadeddata', 'canplay', 'playing', 'pause', 'ended', 'seeked', 'hashchange',
                      'popstate'])
    window.addEventListener(name, send, true);
  setInterval(() => send(null), 500);
  window.addEventListener('play', (event) => { if (suspended) hold(event.target); }, true);
})();
)JS");
    const QString flag = childPlayback ? QStringLiteral("true") : QStringLiteral("false");
    script.replace(QStringLiteral("%PROBE%"), probe ? QStringLiteral("true") : QStringLiteral("false"));
    // The placeholder occurs twice, and replace changes both, so presentation and source reports
    // switch together.
    script.replace(QStringLiteral("%CHILD%"), flag);
    // The number lands in the script without quotes, so it must be text that JavaScript parses as
    // a number.
    script.replace(QStringLiteral("%START%"), startText(start));
    return script;
}

QString darkBackground()
{
    // The body may not exist yet when this runs; the root element is then coloured alone.
    return QStringLiteral("document.documentElement.style.backgroundColor='#101114'; if(document.body) "
                          "document.body.style.backgroundColor='#101114';");
}

QString probe()
{
    // Yields an empty object when there is no video. Media counts as online only if it has media
    // keys, is in the observer's encrypted set, has a blob or data address, or names an m3u8 or
    // mpd file; its address is then left empty. Without the observer's set that one test is simply
    // false. The poster falls back to the background image of the player's poster element, and a
    // duration that is not finite becomes 0.
    return QStringLiteral(R"JS((() => {
  const video = document.querySelector('video');
  if (!video) return {};
  const root = video.closest('.xgplayer');
  const posterElement = root ? root.querySelector('xg-poster, .xgplayer-poster') : null;
  let background = '';
  if (posterElement) {
    const match = /url\(\s*['"]?(.*?)['"]?\s*\)/.exec(getComputedStyle(posterElement).backgroundImage || '');
    if (match) background = match[1];
  }
  const src = video.currentSrc || video.src || '';
  const encrypted = window.kivoraEncryptedMedia;
  const onlineOnly = !!video.mediaKeys || !!(encrypted && encrypted.has(video)) || /^(blob|data):/i.test(src)
    || /\.(m3u8|mpd)(?=$|[?#])/i.test(src);
  return { onlineOnly, poster: video.poster || background || '', media: onlineOnly ? '' : src,
           duration: isFinite(video.duration) ? video.duration : 0 };
})()
)JS");
}

} // namespace kivora::LibraryPageScripts
