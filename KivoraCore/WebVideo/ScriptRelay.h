#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

namespace kivora {

/// The script worlds of the program's page scripts. The web engine numbers them; the
/// page's own scripts run in world 0 and can reach none of these.
namespace ScriptWorld {
inline constexpr int page = 0;
/// "KivoraLibrary": the library web player's observer and probe.
inline constexpr int library = 11;
/// "KivoraWatchHistory": the watch probe and the position tracker.
inline constexpr int watchHistory = 12;
} // namespace ScriptWorld

/// One message a program script posted from one frame of a page.
struct RelayedMessage {
    /// The handler it is meant for ("libraryVideo", "watchHistory", "websitePosition").
    QString handler;
    /// The script world it was posted in.
    int world = 0;
    /// The frame's own id, drawn once by the frame's copy of the scripts.
    QString frame;
    bool mainFrame = false;
    /// The frame's address as the script saw it when posting.
    QUrl href;
    QJsonValue body;
    /// The one-time id that a reply to this message must carry; empty when none is awaited.
    QString replyID;
};

/// The way program scripts in every frame talk to the program and back, with the web
/// engine's means: a script posts by writing a console line that starts with a secret
/// drawn for each web view, which only the program's own script worlds know (the page's
/// scripts cannot read another world's scripts, nor see console lines). The program
/// answers through the main frame's world, which passes each answer down the frame tree;
/// an answer names the one-time id of the message it answers, which only the posting
/// script knew, so a page cannot forge one either.
class ScriptRelay {
public:
    /// Draws the secret.
    ScriptRelay();

    /// The message carried by a console line of the web view; nothing for every line that
    /// does not start with the secret or does not parse.
    std::optional<RelayedMessage> receive(const QString &consoleLine) const;

    /// The script to put before the program's scripts of `world` in every frame: it defines
    /// `kivoraMessages.send(handler, body)`, and `kivoraMessages.post(handler, body)`, which
    /// resolves with the program's reply (undefined when the program gives no value).
    QString transportScript(int world) const;
    /// The script to run in the main frame in `world` that hands `reply` to the message
    /// whose reply id is `replyID`, wherever its frame is; nothing answers with no value.
    static QString replyScript(const QString &replyID, const std::optional<QJsonValue> &reply);

    const QString &secret() const { return m_secret; }

private:
    QString m_secret;
};

} // namespace kivora
