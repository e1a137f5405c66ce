#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

namespace kivora {

/// One of the ten fingers of the typing course, with the keys it types and the key it rests on.
///
///   Finger finger = Finger::leftIndex;          // a case converts implicitly
///   std::optional<Finger> f = Finger::forKey(QStringLiteral("r"));
///   f->name();                                    // "左手食指"
///
/// Raw values 0 to 9 run from the left little finger to the right little finger.
class Finger {
public:
    enum Case : int {
        leftLittle = 0,
        leftRing = 1,
        leftMiddle = 2,
        leftIndex = 3,
        leftThumb = 4,
        rightThumb = 5,
        rightIndex = 6,
        rightMiddle = 7,
        rightRing = 8,
        rightLittle = 9,
    };
    static constexpr int caseCount = 10;

    constexpr Finger(Case value) : m_case(value) {}

    /// Every finger in raw-value order.
    static constexpr std::array<Finger, caseCount> allCases()
    {
        return {leftLittle, leftRing, leftMiddle, leftIndex, leftThumb,
                rightThumb, rightIndex, rightMiddle, rightRing, rightLittle};
    }
    /// The finger of a raw value; none outside 0 to 9.
    static std::optional<Finger> fromRawValue(int rawValue);
    /// The finger that types `key` (one character), trying the fingers in raw-value order;
    /// none for a key outside the key map (upper case, digits, ",", "." ...).
    static std::optional<Finger> forKey(const QString &key);

    constexpr Case value() const { return m_case; }
    constexpr int rawValue() const { return m_case; }

    /// The Chinese name shown to the child, e.g. "左手小指".
    QString name() const;
    /// The key the finger rests on (one character); the space for both thumbs.
    QString homeKey() const;
    /// The keys this finger types, one character each; empty for the left thumb.
    QStringList keys() const;

    constexpr bool operator==(const Finger &) const = default;

private:
    Case m_case;
};

inline size_t qHash(Finger finger, size_t seed = 0) noexcept
{
    return seed ^ static_cast<size_t>(finger.rawValue());
}

} // namespace kivora

template <>
struct std::hash<kivora::Finger> {
    size_t operator()(kivora::Finger finger) const noexcept { return static_cast<size_t>(finger.rawValue()); }
};
