#pragma once
// A dynamically typed value: what a query map holds (bound from a client's
// JSON object, where every number is a double) and what the persistence layer
// reads out of a record field to put into SQL text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mes {

struct Value {
    enum class Kind { Null, Bool, Int, Double, Text, List, Object };

    Kind kind = Kind::Null;
    bool b = false;
    int64_t i = 0;
    double d = 0;
    std::string s;
    std::vector<Value> items;       // List elements, or Object member values
    std::vector<std::string> keys;  // Object member names, parallel to items

    static Value null() { return {}; }
    static Value boolean(bool v) { Value x; x.kind = Kind::Bool; x.b = v; return x; }
    static Value integer(int64_t v) { Value x; x.kind = Kind::Int; x.i = v; return x; }
    static Value number(double v) { Value x; x.kind = Kind::Double; x.d = v; return x; }
    static Value text(std::string v) { Value x; x.kind = Kind::Text; x.s = std::move(v); return x; }
    static Value list(std::vector<Value> v) { Value x; x.kind = Kind::List; x.items = std::move(v); return x; }

    bool isNull() const { return kind == Kind::Null; }
};

// Member name → value. Iteration order is the key order, which is as good
// as any: the order of conditions in a WHERE clause carries no meaning.
using QueryMap = std::map<std::string, Value>;

// Shortest decimal text that reads back to the same double, never with an
// exponent: 2.5e7 → "25000000", 0.125 → "0.125".
std::string plainDouble(double v);
// Shortest round-trip digits; exponent form ("7.654321e+06", "1e-05") when the
// decimal exponent is below -4 or at least 6 — the form SQL literals use.
std::string compactDouble(double v);
// The generic text form of a value: texts as they are, lists as "[a b]",
// objects as "map[k:v]", null as "<nil>"; doubles in plain decimal up to an
// exponent of 20, in exponent form beyond.
std::string genericText(const Value& v);
// The text form used for condition values: like genericText but a double is
// written in plain decimal.
std::string toString(const Value& v);

}  // namespace mes
