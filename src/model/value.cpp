/*
 * Turns Values into text. Doubles go through std::to_chars in shortest round-trip digits, either
 * in fixed or in scientific form. Lists and objects are handled by joinGeneric, which recurses
 * with the formatter the caller passes.
 */
#include "model/value.h"

#include <charconv>
#include <cmath>

namespace mes {
namespace {

std::string charsOf(double v, std::chars_format format) {
    // The fixed form of the largest doubles runs to about 310 characters, which 400 covers.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, format);
    return std::string(buf, res.ptr);
}

std::string joinGeneric(const Value& v, std::string (*form)(const Value&)) {
    std::string out;
    if (v.kind == Value::Kind::List) {
        out = "[";
        for (size_t n = 0; n < v.items.size(); ++n) {
            if (n) out += ' ';
            out += form(v.items[n]);
        }
        return out + "]";
    }
    // For an Object, keys and items are read by the same index.
    out = "map[";
    for (size_t n = 0; n < v.items.size(); ++n) {
        if (n) out += ' ';
        out += v.keys[n] + ":" + form(v.items[n]);
    }
    return out + "]";
}

// Shortest digits, in exponent form when the decimal exponent is below -4 or
// reaches maxFixedExponent.
std::string shortestDouble(double v, int maxFixedExponent) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    std::string sci = charsOf(v, std::chars_format::scientific);
    // Reads the exponent back from the scientific text: 7654321 gives "7.654321e+06", so the
    // exponent is 6.
    int exponent = std::stoi(sci.substr(sci.find('e') + 1));
    // With maxFixedExponent 6 that value stays scientific, while 123456 (exponent 5) is printed
    // fixed.
    if (exponent < -4 || exponent >= maxFixedExponent) return sci;
    return charsOf(v, std::chars_format::fixed);
}

}  // namespace

std::string plainDouble(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    return charsOf(v, std::chars_format::fixed);
}

std::string compactDouble(double v) { return shortestDouble(v, 6); }

std::string genericText(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Null: return "<nil>";
        case Value::Kind::Bool: return v.b ? "true" : "false";
        case Value::Kind::Int: return std::to_string(v.i);
        case Value::Kind::Double: return shortestDouble(v.d, 21);
        case Value::Kind::Text: return v.s;
        case Value::Kind::List:
        case Value::Kind::Object: return joinGeneric(v, genericText);
    }
    return {};
}

// Only a top-level double gets the plain form. Doubles inside a list go through genericText, so a
// list holding 1e21 prints "[1e+21]".
std::string toString(const Value& v) {
    if (v.kind == Value::Kind::Double) return plainDouble(v.d);
    return genericText(v);
}

}  // namespace mes
