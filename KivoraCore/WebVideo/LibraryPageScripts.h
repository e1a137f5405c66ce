#pragma once

#include <QString>

/// The scripts the library web player puts into its pages.
namespace kivora::LibraryPageScripts {

/// In the page's own world of every frame: the history cannot move to another address,
/// links never navigate on click, forms are never sent, nothing is dragged or dropped.
QString historyLock();

/// In the "KivoraLibrary" world of every frame: picks the video, hides picture-in-picture,
/// remote playback and download controls, reports presentation, the media address and the
/// position every 500 ms and on media events ("libraryVideo" messages), and seeks a new
/// media element to `start` first. In probe mode it publishes its set of protected media
/// as `window.kivoraEncryptedMedia`. The program's answer to each report may pause every
/// playing medium of the frame and hold back any that starts (the player is suspended),
/// play again what it paused once the suspension ends, or restart the ended video (a replay).
QString observer(bool probe, bool childPlayback, double start);

/// `start` as the observer reads it: the shortest decimal that reads back as the same
/// number, "0.0" for zero and for what is not finite.
QString startText(double start);

/// Paints the short-video service's player page dark at document end.
QString darkBackground();

/// Run in the main frame in the "KivoraLibrary" world by the page probe: the first video's
/// poster, media address, duration and whether it can only play on the page.
QString probe();

} // namespace kivora::LibraryPageScripts
