#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kivora::JunqiRules {

/// A JSON value of the rules module: null, Boolean, 64-bit integer, double, text (UTF-8),
/// array or object. Objects keep their keys sorted by UTF-8 bytes, so equal values always
/// write the same text.
class JsonValue {
public:
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue>;

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : m_value(value) {}
    JsonValue(int value) : m_value(int64_t(value)) {}
    JsonValue(int64_t value) : m_value(value) {}
    JsonValue(double value) : m_value(value) {}
    JsonValue(const char *value) : m_value(std::string(value)) {}
    JsonValue(std::string value) : m_value(std::move(value)) {}
    JsonValue(Array value) : m_value(std::move(value)) {}
    JsonValue(Object value) : m_value(std::move(value)) {}

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    bool isNumber() const { return isInteger() || std::holds_alternative<double>(m_value); }
    bool isInteger() const { return std::holds_alternative<int64_t>(m_value); }
    bool isString() const { return std::holds_alternative<std::string>(m_value); }
    bool isArray() const { return std::holds_alternative<Array>(m_value); }
    bool isObject() const { return std::holds_alternative<Object>(m_value); }

    bool toBool() const { return std::get<bool>(m_value); }
    int64_t toInteger() const { return std::get<int64_t>(m_value); }
    const std::string &toString() const { return std::get<std::string>(m_value); }
    const Array &toArray() const { return std::get<Array>(m_value); }
    const Object &toObject() const { return std::get<Object>(m_value); }
    Array &array() { return std::get<Array>(m_value); }
    Object &object() { return std::get<Object>(m_value); }
    /// The number as a double (integers converted).
    double toDouble() const;

    /// The member of an object, or null when absent or when this is no object.
    const JsonValue &operator[](const std::string &key) const;

    bool operator==(const JsonValue &) const = default;

    /// Parses one JSON text; throws JsonDecodingError on malformed text.
    static JsonValue parse(std::string_view text);
    /// Compact JSON text: no whitespace, keys sorted, non-ASCII written as UTF-8.
    std::string text() const;

private:
    void write(std::string &out) const;

    std::variant<std::nullptr_t, bool, int64_t, double, std::string, Array, Object> m_value;
};

/// A JSON text that does not parse, or a record whose members have the wrong type or are missing.
class JsonDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads typed members of one JSON object; a missing required member or a member of the wrong
/// type throws JsonDecodingError naming the key. Null reads as absent.
class JsonMembers {
public:
    explicit JsonMembers(const JsonValue &value);

    const JsonValue *find(const std::string &key) const;
    const JsonValue &required(const std::string &key) const;

    std::string requiredString(const std::string &key) const;
    bool requiredBool(const std::string &key) const;
    int64_t requiredInteger(const std::string &key) const;
    std::optional<std::string> optionalString(const std::string &key) const;
    std::optional<bool> optionalBool(const std::string &key) const;
    std::optional<int64_t> optionalInteger(const std::string &key) const;

    /// The integer a JSON number holds; 3.0 reads as 3, fractions are refused.
    static int64_t integerOf(const JsonValue &value, const std::string &key);
    static std::string stringOf(const JsonValue &value, const std::string &key);

private:
    const JsonValue::Object *m_object;
};

} // namespace kivora::JunqiRules
