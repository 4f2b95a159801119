#include "platform/Variant.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/NumberText.h"

namespace tw {
namespace {

[[noreturn]] void TypeMismatch(const Variant& v, const char* to) {
    throw Error(std::string("Type mismatch: cannot convert ") + TypeName(v.type()) + " to " + to);
}

[[noreturn]] void InvalidNull() { throw Error("Invalid use of Null"); }

double Whole(double v, double lo, double hi) {
    double r = RoundHalfEven(v, 0);
    if (!(r >= lo && r <= hi)) throw Error("Overflow: " + NumberText(v));
    return r;
}

}  // namespace

const char* TypeName(Variant::Type t) {
    switch (t) {
        case Variant::Type::Empty: return "Empty";
        case Variant::Type::Null: return "Null";
        case Variant::Type::Bool: return "Boolean";
        case Variant::Type::Int16: return "Integer";
        case Variant::Type::Int32: return "Long";
        case Variant::Type::Int64: return "LongLong";
        case Variant::Type::Double: return "Double";
        case Variant::Type::Date: return "Date";
        case Variant::Type::Text: return "String";
    }
    return "?";
}

bool Variant::isNumeric() const {
    return type_ == Type::Bool || type_ == Type::Int16 || type_ == Type::Int32 ||
           type_ == Type::Int64 || type_ == Type::Double;
}

double Variant::toDouble() const {
    switch (type_) {
        case Type::Empty: return 0;
        case Type::Null: InvalidNull();
        case Type::Text: {
            if (auto n = ParseNumber(text_)) return *n;
            if (auto d = ParseIsoDateTime(text_)) return *d;
            TypeMismatch(*this, "Double");
        }
        default: return num_;
    }
}

int16_t Variant::toInt() const { return static_cast<int16_t>(Whole(toDouble(), -32768, 32767)); }

int32_t Variant::toLong() const {
    return static_cast<int32_t>(Whole(toDouble(), -2147483648.0, 2147483647.0));
}

int64_t Variant::toInt64() const {
    if (type_ == Type::Int64) return int64_;
    return static_cast<int64_t>(Whole(toDouble(), -9.2233720368547758e18, 9.2233720368547748e18));
}

bool Variant::toBool() const {
    if (type_ == Type::Text) {
        if (strcasecmp(text_.c_str(), "true") == 0) return true;
        if (strcasecmp(text_.c_str(), "false") == 0) return false;
    }
    return toDouble() != 0;
}

double Variant::toDate() const {
    if (type_ == Type::Text) {
        if (auto d = ParseIsoDateTime(text_)) return *d;
        if (auto n = ParseNumber(text_)) return *n;
        TypeMismatch(*this, "Date");
    }
    return toDouble();
}

std::string Variant::toText() const {
    switch (type_) {
        case Type::Empty: return "";
        case Type::Null: InvalidNull();
        case Type::Bool: return num_ != 0 ? "True" : "False";
        case Type::Int64: return std::to_string(int64_);
        case Type::Date: return IsoGeneral(num_);
        case Type::Text: return text_;
        default: return NumberText(num_);
    }
}

bool operator==(const Variant& a, const Variant& b) {
    if (a.isNumeric() && b.isNumeric()) {
        if (a.type_ == Variant::Type::Int64 && b.type_ == Variant::Type::Int64) return a.int64_ == b.int64_;
        return a.num_ == b.num_;
    }
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case Variant::Type::Text: return a.text_ == b.text_;
        case Variant::Type::Date: return a.num_ == b.num_;
        default: return true;  // Empty, Null
    }
}

std::string Str(const Variant& v) {
    if (v.isNumeric() || v.isEmpty()) {
        if (v.type() == Variant::Type::Int64) {
            int64_t n = v.toInt64();
            return n < 0 ? std::to_string(n) : " " + std::to_string(n);
        }
        return Str(v.toDouble());
    }
    return v.toText();
}

int Compare(const Variant& a, const Variant& b) {
    auto rank = [](const Variant& v) {
        if (v.isNull() || v.isEmpty()) return 0;
        if (v.isNumeric() || v.isDate()) return 1;
        return 2;
    };
    int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return 0;
    if (ra == 1) {
        double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    int c = strcasecmp(a.text().c_str(), b.text().c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace tw
