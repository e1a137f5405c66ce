#pragma once

#include <QNetworkReply>
#include <QString>

namespace kivora::NetworkErrorText {

/// What went wrong with a network request, as a Chinese sentence a person can read
/// ("服务器拒绝了连接。"). Qt's own error strings are English; they belong in logs.
QString sentence(QNetworkReply::NetworkError error);

/// `sentence(error)` with the error's number after it: "服务器拒绝了连接。（错误 1）".
QString described(QNetworkReply::NetworkError error);

} // namespace kivora::NetworkErrorText
