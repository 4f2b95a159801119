// A tagged value as recordset fields and helpers exchange them: empty, null, boolean,
// 16/32/64-bit integer, double, date or text. Conversions follow the run-time that the
// stored data was written for: booleans are -1/0 as numbers, whole-number conversions round
// half to even, null cannot be converted (an Error is raised), number text has 15 digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tw {

class Variant {
public:
    enum class Type { Empty, Null, Bool, Int16, Int32, Int64, Double, Date, Text };

    Variant() = default;
    Variant(bool v) : type_(Type::Bool), num_(v ? -1 : 0) {}
    Variant(int16_t v) : type_(Type::Int16), num_(v) {}
    Variant(int32_t v) : type_(Type::Int32), num_(v) {}
    Variant(int64_t v) : type_(Type::Int64), int64_(v), num_(static_cast<double>(v)) {}
    Variant(double v) : type_(Type::Double), num_(v) {}
    Variant(std::string v) : type_(Type::Text), text_(std::move(v)) {}
    Variant(std::string_view v) : type_(Type::Text), text_(v) {}
    Variant(const char* v) : type_(Type::Text), text_(v) {}

    static Variant Null() { Variant v; v.type_ = Type::Null; return v; }
    static Variant Date(double serial) { Variant v; v.type_ = Type::Date; v.num_ = serial; return v; }

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isEmpty() const { return type_ == Type::Empty; }
    bool isText() const { return type_ == Type::Text; }
    bool isDate() const { return type_ == Type::Date; }
    bool isNumeric() const;  // Bool, integers, Double

    // Conversions; each raises Error on null, on text that is not a number (or date) and
    // on overflow.
    double toDouble() const;
    int16_t toInt() const;    // 16-bit, rounded half to even
    int32_t toLong() const;   // 32-bit, rounded half to even
    int64_t toInt64() const;
    bool toBool() const;      // non-zero is true; texts "True"/"False" too
    double toDate() const;    // a date, a number of days, or text in a storage form
    // Text: numbers at 15 digits with a point, booleans "True"/"False", dates in the
    // storage forms, empty as "".
    std::string toText() const;

    const std::string& text() const { return text_; }  // the raw text of a Text value

    // Equality as the data layers compare field values: same kind of value and same value;
    // numbers of any width compare by value.
    friend bool operator==(const Variant& a, const Variant& b);

private:
    Type type_ = Type::Empty;
    int64_t int64_ = 0;
    double num_ = 0;
    std::string text_;
};

// The run-time's Str(): number text with one leading blank when not negative.
std::string Str(const Variant& v);

// Order of two values for sorting: nulls and empties first, numbers and dates by value,
// texts without regard to case, numbers before texts.
int Compare(const Variant& a, const Variant& b);

const char* TypeName(Variant::Type t);

}  // namespace tw
