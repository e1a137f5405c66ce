#pragma once

#include <QJsonValue>
#include <QString>

/// Size bounds of the values that reach this computer from the shared family zone (record
/// payloads and backup files): another account, or anyone who can edit the cloud folder,
/// writes them, so a value is refused at decoding before its size costs time, memory or
/// disk here. A value that breaks a bound throws DecodingError naming the member; callers
/// refuse that one record as they refuse one that does not decode.
namespace kivora::FamilyRecordBounds {

/// Most characters of a name (a child's, a computer's, a gift's) and of a member's key.
inline constexpr qsizetype nameCharacters = 256;
/// Most characters of any other text: notes, details, titles, a picture in Base64 (a
/// picture holds at most 32,768 bytes), a message (at most 60,000 bytes); generous, so that
/// no text the family writes comes near it.
inline constexpr qsizetype textCharacters = 1 << 20;
/// Most entries of one list or members of one object.
inline constexpr qsizetype entries = 100000;
/// Deepest nesting of lists and objects.
inline constexpr int depth = 32;

/// Throws DecodingError when `value` breaks a bound.
void check(const QJsonValue &value);

/// The sentence of a refused value, for logs and problem lines.
inline const QString refusedSentence = QStringLiteral("家庭记录超出大小上限，已拒绝。");

} // namespace kivora::FamilyRecordBounds
