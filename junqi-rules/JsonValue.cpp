/*
 * Reads JSON text into a tree of JsonValue, writes such a tree back as text, and gives checked
 * access to the members of an object. Parsing is recursive descent over one string view with a
 * single cursor: parseValue looks at the next character and hands over to the parser of that kind,
 * which leaves the cursor just past what it read. A failure throws with the cursor's offset, so no
 * partial tree is returned. Writing walks the tree and appends to one shared string. JsonMembers
 * sits on top of a parsed object and turns missing or mistyped members into the same error type.
 */
#include "junqi-rules/JsonValue.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kivora::JunqiRules {

namespace {

// Holds a view and not a copy, so the text must outlive the parser. The cursor m_at never passes
// the end of the text, which substr in consume relies on.
class JsonTextParser {
public:
    explicit JsonTextParser(std::string_view text) : m_text(text) {}

    JsonValue document()
    {
        JsonValue value = parseValue(0);
        // parseValue skips space before a value but not after it, so trailing space is skipped
        // here before checking that nothing else follows.
        skipSpace();
        if (m_at != m_text.size())
            fail("trailing characters");
        return value;
    }

private:
    [[noreturn]] void fail(const char *what) const
    {
        throw JsonDecodingError(std::string("Malformed JSON at offset ") + std::to_string(m_at) + ": " + what);
    }

    void skipSpace()
    {
        // strchr also matches the terminator of its own list, so without the last test a NUL byte
        // in the text would count as space.
        while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at]) && m_text[m_at] != '\0')
            ++m_at;
    }

    bool consume(std::string_view word)
    {
        // Near the end substr gives a shorter piece, which then differs from the word. On a
        // mismatch the cursor stays put, so callers can try one word after another.
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    JsonValue parseValue(int depth)
    {
        // Each nested array or object costs stack frames, so the limit turns deeply nested input
        // into an error instead of a stack overflow. The outermost value has depth 0.
        if (depth > 256)
            fail("nested too deeply");
        skipSpace();
        if (m_at >= m_text.size())
            fail("unexpected end");
        const char c = m_text[m_at];
        if (c == '{')
            return parseObject(depth);
        if (c == '[')
            return parseArray(depth);
        if (c == '"')
            return JsonValue(parseString());
        if (consume("true"))
            return JsonValue(true);
        if (consume("false"))
            return JsonValue(false);
        if (consume("null"))
            return JsonValue(nullptr);
        // Whatever matched nothing above lands here; parseNumber reports "unexpected character" if
        // it cannot take even one character.
        return parseNumber();
    }

    JsonValue parseObject(int depth)
    {
        ++m_at;
        JsonValue::Object object;
        skipSpace();
        if (consume("}"))
            return JsonValue(std::move(object));
        for (;;) {
            skipSpace();
            // This check also refuses a trailing comma: after {"a":1, the next character must open
            // a key, not close the object.
            if (m_at >= m_text.size() || m_text[m_at] != '"')
                fail("expected a key");
            std::string key = parseString();
            skipSpace();
            if (!consume(":"))
                fail("expected ':'");
            // A repeated key keeps its last value: {"a":1,"a":2} holds 2.
            object.insert_or_assign(std::move(key), parseValue(depth + 1));
            skipSpace();
            if (consume("}"))
                return JsonValue(std::move(object));
            if (!consume(","))
                fail("expected ',' or '}'");
        }
    }

    JsonValue parseArray(int depth)
    {
        ++m_at;
        JsonValue::Array array;
        skipSpace();
        if (consume("]"))
            return JsonValue(std::move(array));
        for (;;) {
            // An empty array has already returned, so a value must follow here. For [1,]
            // parseValue meets the bracket and fails.
            array.push_back(parseValue(depth + 1));
            skipSpace();
            if (consume("]"))
                return JsonValue(std::move(array));
            if (!consume(","))
                fail("expected ',' or ']'");
        }
    }

    unsigned hexQuad()
    {
        if (m_at + 4 > m_text.size())
            fail("short \\u escape");
        unsigned value = 0;
        const auto [end, error] = std::from_chars(m_text.data() + m_at, m_text.data() + m_at + 4, value, 16);
        // from_chars stops quietly at the first character that is no hex digit, so 12G4 gives no
        // error code but ends early; comparing the end catches it.
        if (error != std::errc() || end != m_text.data() + m_at + 4)
            fail("bad \\u escape");
        m_at += 4;
        return value;
    }

    // Splits a code point into a lead byte and six-bit continuation bytes. For example 0xE9 takes
    // the two-byte branch and gives 0xC3 0xA9.
    static void appendUtf8(std::string &out, unsigned code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    std::string parseString()
    {
        ++m_at;
        std::string out;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return out;
            // The cast matters where char is signed: bytes of multi-byte UTF-8 would be negative
            // there and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("control character in text");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the very last character leaves the loop and ends as unterminated
            // text.
            if (m_at >= m_text.size())
                break;
            const char escape = m_text[m_at++];
            switch (escape) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned code = hexQuad();
                // A high surrogate is only half a character, so a second escape must follow at
                // once. D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                if (code >= 0xD800 && code < 0xDC00 && consume("\\u")) {
                    const unsigned low = hexQuad();
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail("unpaired surrogate");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xD800 && code < 0xE000) {
                    // Reached by a low surrogate on its own or a high one with no escape after it;
                    // neither has a UTF-8 form.
                    fail("unpaired surrogate");
                }
                appendUtf8(out, code);
                break;
            }
            default: fail("bad escape");
            }
        }
        fail("unterminated text");
    }

    // First gathers the run of characters that may belong to a number, then lets from_chars judge
    // it. The run must be used up completely, so 1-2 is gathered whole and then refused.
    JsonValue parseNumber()
    {
        const size_t start = m_at;
        bool integral = true;
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c >= '0' && c <= '9') {
                ++m_at;
            } else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
                integral = false;
                ++m_at;
            } else {
                break;
            }
        }
        const char *first = m_text.data() + start;
        const char *last = m_text.data() + m_at;
        if (first == last)
            fail("unexpected character");
        // Text without point or exponent stays an exact 64-bit integer. One too large for that,
        // such as 9223372036854775808, falls through and is read as a double.
        if (integral) {
            int64_t value = 0;
            const auto [end, error] = std::from_chars(first, last, value);
            if (error == std::errc() && end == last)
                return JsonValue(value);
        }
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // Values beyond the range of a double, such as 1e999, are refused here.
        if (error != std::errc() || end != last || !std::isfinite(value))
            fail("bad number");
        return JsonValue(value);
    }

    std::string_view m_text;
    size_t m_at = 0;
};

// Escapes what parseString would refuse or misread inside quotes; bytes from 0x80 up pass through
// unchanged.
void writeJsonString(std::string &out, const std::string &text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

// Throws std::bad_variant_access when the value is not a number.
double JsonValue::toDouble() const
{
    if (isInteger())
        return double(std::get<int64_t>(m_value));
    return std::get<double>(m_value);
}

const JsonValue &JsonValue::operator[](const std::string &key) const
{
    // Being static, the shared null outlives the call, so a reference to it stays valid and
    // lookups can be chained through absent members without a check at each step.
    static const JsonValue absent;
    if (!isObject())
        return absent;
    const auto found = toObject().find(key);
    return found == toObject().end() ? absent : found->second;
}

JsonValue JsonValue::parse(std::string_view text)
{
    return JsonTextParser(text).document();
}

std::string JsonValue::text() const
{
    std::string out;
    write(out);
    return out;
}

void JsonValue::write(std::string &out) const
{
    if (isNull()) {
        out += "null";
    } else if (isBool()) {
        out += toBool() ? "true" : "false";
    } else if (isInteger()) {
        out += std::to_string(std::get<int64_t>(m_value));
    } else if (std::holds_alternative<double>(m_value)) {
        char digits[64];
        // to_chars gives the shortest digits that read back as the same double, regardless of
        // locale. A whole double such as 3.0 is written as 3 and so reads back as an integer.
        const auto result = std::to_chars(digits, digits + sizeof digits, std::get<double>(m_value));
        out.append(digits, result.ptr);
    } else if (isString()) {
        writeJsonString(out, toString());
    } else if (isArray()) {
        out += '[';
        bool first = true;
        for (const JsonValue &element : toArray()) {
            if (!first)
                out += ',';
            first = false;
            element.write(out);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : toObject()) {
            if (!first)
                out += ',';
            first = false;
            writeJsonString(out, key);
            out += ':';
            member.write(out);
        }
        out += '}';
    }
}

JsonMembers::JsonMembers(const JsonValue &value)
{
    if (!value.isObject())
        throw JsonDecodingError("Expected to decode an object.");
    // Only a pointer into the given value is kept, so that value must outlive this reader and keep
    // its type.
    m_object = &value.toObject();
}

const JsonValue *JsonMembers::find(const std::string &key) const
{
    const auto found = m_object->find(key);
    if (found == m_object->end() || found->second.isNull())
        return nullptr;
    return &found->second;
}

const JsonValue &JsonMembers::required(const std::string &key) const
{
    const JsonValue *member = find(key);
    if (!member)
        throw JsonDecodingError("No value associated with key \"" + key + "\".");
    return *member;
}

int64_t JsonMembers::integerOf(const JsonValue &value, const std::string &key)
{
    if (value.isInteger())
        return value.toInteger();
    if (value.isNumber()) {
        const double number = value.toDouble();
        // The bound lies just below 2^63, about 9.223e18, so the cast cannot overflow. 1e3 is
        // parsed as a double and gives 1000 here, while 2.5 differs from its floor and is refused.
        if (std::floor(number) == number && std::fabs(number) < 9.2e18)
            return int64_t(number);
    }
    throw JsonDecodingError("Expected an integer for key \"" + key + "\".");
}

std::string JsonMembers::stringOf(const JsonValue &value, const std::string &key)
{
    if (!value.isString())
        throw JsonDecodingError("Expected text for key \"" + key + "\".");
    return value.toString();
}

std::string JsonMembers::requiredString(const std::string &key) const
{
    return stringOf(required(key), key);
}

bool JsonMembers::requiredBool(const std::string &key) const
{
    const JsonValue &member = required(key);
    if (!member.isBool())
        throw JsonDecodingError("Expected a Boolean for key \"" + key + "\".");
    return member.toBool();
}

int64_t JsonMembers::requiredInteger(const std::string &key) const
{
    return integerOf(required(key), key);
}

std::optional<std::string> JsonMembers::optionalString(const std::string &key) const
{
    const JsonValue *member = find(key);
    // Absence gives an empty result, but a member that is present with the wrong type still throws
    // from stringOf.
    return member ? std::optional(stringOf(*member, key)) : std::nullopt;
}

std::optional<bool> JsonMembers::optionalBool(const std::string &key) const
{
    const JsonValue *member = find(key);
    if (!member)
        return std::nullopt;
    if (!member->isBool())
        throw JsonDecodingError("Expected a Boolean for key \"" + key + "\".");
    return member->toBool();
}

std::optional<int64_t> JsonMembers::optionalInteger(const std::string &key) const
{
    const JsonValue *member = find(key);
    return member ? std::optional(integerOf(*member, key)) : std::nullopt;
}

} // namespace kivora::JunqiRules
