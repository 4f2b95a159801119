#include "web/RowMatch.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "platform/Date.h"
#include "platform/Md5.h"
#include "platform/Text.h"

namespace tw {
namespace {

bool IsNumberType(Variant::Type t) {
    return t == Variant::Type::Bool || t == Variant::Type::Int16 || t == Variant::Type::Int32 ||
           t == Variant::Type::Int64 || t == Variant::Type::Double;
}

// A number's text: a whole number below 10^15 without a fraction (most of them: a school's
// rows hold millions of values), any other in `digits` significant digits (0: the shortest
// that reads back exactly).
void AppendNumberText(std::string& out, double n, int digits) {
    char buffer[40];
    std::to_chars_result end;
    if (n == std::trunc(n) && std::fabs(n) < 1e15)
        end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(n));
    else if (digits > 0)
        end = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::general, digits);
    else
        end = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::general);
    out.append(buffer, end.ptr);
}

// Numbers in 15 significant digits: the amounts written never carry more, and a FLOAT read
// back through a driver's text form may differ beyond them.
void AppendNumber(std::string& out, double n) {
    out += 'n';
    AppendNumberText(out, n, 15);
}

void AppendDate(std::string& out, double serial) {
    char buffer[24];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, std::llround(serial * 86400));
    out += 'd';
    out.append(buffer, end.ptr);
}

std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || text.size() > 60) return std::nullopt;
    // Not hexadecimal, "inf" or "nan", which strtod reads and a server does not.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return std::nullopt;
    char buffer[64];
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    char* end = nullptr;
    const double n = std::strtod(buffer, &end);
    if (end != buffer + text.size() || !std::isfinite(n)) return std::nullopt;
    return n;
}

bool Digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The date and time forms the publisher writes: 'YYYYMMDD', 'YYYY-MM-DD', 'HH:MM:SS' (and
// what ParseIsoDateTime reads).
std::optional<double> ParseDate(std::string_view text) {
    const std::string t = TrimBlanks(text);
    if (t.size() == 8 && Digits(t)) {
        const int y = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(4, 2)), d = std::stoi(t.substr(6, 2));
        if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
        const double serial = DateSerial(y, m, d);
        const DateParts back = SplitDate(serial);
        if (back.month != m || back.day != d) return std::nullopt;  // 20250230
        return serial;
    }
    return ParseIsoDateTime(t);
}

void AppendCloudForm(std::string& out, const Variant& value) {
    switch (value.type()) {
        case Variant::Type::Empty:
        case Variant::Type::Null: out += 'N'; return;
        case Variant::Type::Bool: AppendNumber(out, value.toBool() ? 1 : 0); return;
        case Variant::Type::Int16:
        case Variant::Type::Int32:
        case Variant::Type::Int64:
        case Variant::Type::Double: AppendNumber(out, value.toDouble()); return;
        case Variant::Type::Date: AppendDate(out, value.toDate()); return;
        case Variant::Type::Text:
            out += 't';
            out += value.text();
            return;
    }
    out += 'N';
}

// False when the stored form cannot be told (see LiteralForm).
bool AppendLiteralForm(std::string& out, const SqlValue& literal, Variant::Type columnType) {
    if (literal.kind == SqlValue::Kind::Null) {
        out += 'N';
        return true;
    }
    if (literal.kind == SqlValue::Kind::Other) return false;
    const bool text = literal.kind == SqlValue::Kind::Text;
    if (IsNumberType(columnType)) {
        std::optional<double> n = ParseNumber(text ? std::string_view(literal.text) : std::string_view(literal.raw));
        if (!n) return false;
        AppendNumber(out, *n);
        return true;
    }
    if (columnType == Variant::Type::Date) {
        if (!text) return false;
        std::optional<double> d = ParseDate(literal.text);
        if (!d) return false;
        AppendDate(out, *d);
        return true;
    }
    // A text column: a number literal is stored as its text.
    out += 't';
    out += text ? literal.text : TrimBlanks(literal.raw);
    return true;
}

// Each value's length after it (from the end the values read back one by one): no two rows
// give one byte string.
void EndValue(std::string& content, size_t start) {
    const auto length = static_cast<uint32_t>(content.size() - start);
    content.append(reinterpret_cast<const char*>(&length), sizeof length);
}

// Two independent 64-bit hashes of one byte string: rows read whole are hashed here, where
// nothing else computes their hash, by the fastest way.
RowHash HashOf(std::string_view bytes) {
    uint64_t fnv = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        fnv ^= c;
        fnv *= 0x100000001b3ull;
    }
    return RowHash{fnv, static_cast<uint64_t>(std::hash<std::string_view>{}(bytes))};
}

// Whether a number literal is already written as the server writes its value: no sign but a
// minus, no leading or trailing zero, at most 15 significant digits (so it is the shortest
// exact form of its double), at least 0.0001 (no exponent). Most amounts are; they are taken
// as written, without reading them.
bool WrittenAsTheServerWrites(std::string_view n) {
    size_t at = 0;
    if (at < n.size() && n[at] == '-') ++at;
    const size_t whole = at;
    while (at < n.size() && std::isdigit(static_cast<unsigned char>(n[at]))) ++at;
    const size_t wholeDigits = at - whole;
    if (wholeDigits == 0 || (wholeDigits > 1 && n[whole] == '0')) return false;
    size_t significant = n[whole] == '0' ? 0 : wholeDigits, leadingZeros = 0;
    if (at < n.size()) {
        if (n[at] != '.' || at + 1 == n.size() || n.back() == '0') return false;
        for (size_t k = at + 1; k < n.size(); ++k) {
            if (!std::isdigit(static_cast<unsigned char>(n[k]))) return false;
            if (significant == 0 && n[k] == '0') ++leadingZeros;
            else ++significant;
        }
        if (significant > 0 && n[whole] == '0' && leadingZeros > 3) return false;
    }
    if (significant == 0) return n[0] != '-';  // 0, never -0
    return significant <= 15;
}

// An element of an array's text as PostgreSQL writes it: between double quotes, with its quotes
// and backslashes escaped, when it is empty, reads as NULL, or holds a brace, a comma, a quote,
// a backslash or a blank.
void AppendArrayElement(std::string& out, const std::string& value) {
    bool quote = value.empty() || EqualsNoCase(value, "NULL");
    for (char c : value)
        if (c == '"' || c == '\\' || c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\n' ||
            c == '\r' || c == '\f')
            quote = true;
    if (!quote) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

RowHash HashOfDigest(const Md5Digest& digest) {
    RowHash h;
    for (int i = 0; i < 8; ++i) {
        h.a = h.a << 8 | digest[i];
        h.b = h.b << 8 | digest[8 + i];
    }
    return h;
}

}  // namespace

std::optional<RowHash> RowHashOfHex(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    Md5Digest digest{};
    for (size_t i = 0; i < 16; ++i) {
        unsigned value = 0;
        const std::from_chars_result r = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, value, 16);
        if (r.ec != std::errc() || r.ptr != hex.data() + 2 * i + 2) return std::nullopt;
        digest[i] = static_cast<uint8_t>(value);
    }
    return HashOfDigest(digest);
}

std::string CloudValueForm(const Variant& value) {
    std::string form;
    AppendCloudForm(form, value);
    return form;
}

std::optional<std::string> LiteralForm(const SqlValue& literal, Variant::Type columnType) {
    std::string form;
    if (!AppendLiteralForm(form, literal, columnType)) return std::nullopt;
    return form;
}

RowLayout::RowLayout(const std::vector<FieldInfo>& fields, const std::string& idColumn, const std::string& skipColumn,
                     RowForm form)
    : fields_(fields), form_(form) {
    const std::string id = Lower(idColumn), skip = Lower(skipColumn);
    for (size_t i = 0; i < fields_.size(); ++i) {
        const std::string name = Lower(fields_[i].name);
        byName_.emplace(name, i);
        if (name == id) id_ = i;
        else if (name != skip) compared_.push_back(i);
    }
}

std::optional<int64_t> RowLayout::IdOf(const Row& row) const {
    if (!id_ || *id_ >= row.size() || row[*id_].isNull() || row[*id_].isEmpty()) return std::nullopt;
    return row[*id_].toInt64();
}

const Variant* RowLayout::ValueOf(const Row& row, const std::string& column) const {
    auto f = byName_.find(Lower(column));
    if (f == byName_.end() || f->second >= row.size()) return nullptr;
    return &row[f->second];
}

RowHash RowLayout::OfCloud(const Row& row) const {
    std::string& content = content_;
    content.clear();
    for (size_t i : compared_) {
        const size_t start = content.size();
        if (i < row.size()) AppendCloudForm(content, row[i]);
        else content += 'N';
        EndValue(content, start);
    }
    return HashOf(content);
}

std::optional<RowHash> RowLayout::OfTarget(const std::vector<std::string>& columns,
                                           const std::vector<SqlValue>& values) const {
    // Rows come in runs with the same columns: their places are found once per run.
    if (columns != placedColumns_) {
        placedColumns_.clear();
        places_.clear();
        for (const std::string& column : columns) {
            auto f = byName_.find(Lower(column));
            if (f == byName_.end()) return std::nullopt;
            places_.push_back(f->second);
        }
        placedColumns_ = columns;
    }
    std::vector<const SqlValue*>& byField = byField_;
    byField.assign(fields_.size(), nullptr);
    for (size_t c = 0; c < places_.size() && c < values.size(); ++c) byField[places_[c]] = &values[c];
    std::string& content = content_;
    content.clear();
    if (form_ == RowForm::ServerText) {
        content += '{';
        for (size_t k = 0; k < compared_.size(); ++k) {
            const size_t i = compared_[k];
            if (k) content += ',';
            if (!byField[i] || byField[i]->kind == SqlValue::Kind::Null) content += "NULL";
            else if (!AppendServerText(content, *byField[i], fields_[i])) return std::nullopt;
        }
        content += '}';
        return HashOfDigest(Md5(content));
    }
    for (size_t i : compared_) {
        const size_t start = content.size();
        if (!byField[i]) content += 'N';
        else if (!AppendLiteralForm(content, *byField[i], fields_[i].type)) return std::nullopt;
        EndValue(content, start);
    }
    return HashOf(content);
}

bool RowLayout::AppendServerText(std::string& out, const SqlValue& literal, const FieldInfo& field) const {
    if (literal.kind == SqlValue::Kind::Other) return false;
    const bool text = literal.kind == SqlValue::Kind::Text;
    std::string& value = serverText_;
    value.clear();
    const std::string& type = field.declaredType;
    if (IsNumberType(field.type)) {
        if (!text && WrittenAsTheServerWrites(literal.raw)) {
            AppendArrayElement(out, literal.raw);
            return true;
        }
        std::optional<double> n = ParseNumber(text ? std::string_view(literal.text) : std::string_view(literal.raw));
        if (!n) return false;
        if (*n == 0 && std::signbit(*n) && (type == "float8" || type == "float4"))
            value = "-0";  // a float keeps the sign of its zero
        else  // the shortest exact digits, as the server writes a float8 (a fraction in an integer column never matches)
            AppendNumberText(value, *n, 0);
    } else if (field.type == Variant::Type::Date) {
        if (!text) return false;
        std::optional<double> serial = ParseDate(literal.text);
        if (!serial) return false;
        int64_t number;
        if (type == "date") {
            if (*serial != std::trunc(*serial)) return false;
            number = static_cast<int64_t>(*serial);
        } else if (type == "time") {
            number = std::llround((*serial - std::floor(*serial)) * 86400) % 86400;
        } else {
            number = std::llround(*serial * 86400);
        }
        char buffer[24];
        const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, number);
        value.assign(buffer, end.ptr);
    } else {
        value = text ? literal.text : TrimBlanks(literal.raw);
        if (type == "bpchar")  // the server's text of a char(n) has no trailing blanks
            while (!value.empty() && value.back() == ' ') value.pop_back();
    }
    AppendArrayElement(out, value);
    return true;
}

bool RowLayout::SameValue(const Row& row, const std::string& column, const SqlValue& literal) const {
    auto f = byName_.find(Lower(column));
    if (f == byName_.end() || f->second >= row.size()) return false;
    std::optional<std::string> form = LiteralForm(literal, fields_[f->second].type);
    return form && *form == CloudValueForm(row[f->second]);
}

void CloudRowSet::Add(const RowHash& content, int64_t id) {
    std::vector<int64_t>& ids = rows_[content].ids;
    ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
    ++size_;
}

std::optional<int64_t> CloudRowSet::Take(const RowHash& content) {
    auto found = rows_.find(content);
    if (found == rows_.end() || found->second.taken >= found->second.ids.size()) return std::nullopt;
    ++taken_;
    return found->second.ids[found->second.taken++];
}

std::vector<int64_t> CloudRowSet::Rest() const {
    std::vector<int64_t> rest;
    for (const auto& [content, ids] : rows_)
        rest.insert(rest.end(), ids.ids.begin() + static_cast<long>(ids.taken), ids.ids.end());
    std::sort(rest.begin(), rest.end());
    return rest;
}

namespace {

// A family's content: its parent's and its children's, in an order that does not depend on
// the children's order.
std::optional<RowHash> FamilyHash(const std::optional<RowHash>& parent, std::vector<RowHash> children) {
    if (!parent) return std::nullopt;
    std::sort(children.begin(), children.end(),
              [](const RowHash& x, const RowHash& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    std::string bytes;
    auto add = [&bytes](const RowHash& h) {
        bytes.append(reinterpret_cast<const char*>(&h.a), sizeof h.a);
        bytes.append(reinterpret_cast<const char*>(&h.b), sizeof h.b);
    };
    add(*parent);
    for (const RowHash& c : children) add(c);
    return HashOf(bytes);
}

}  // namespace

FamilyMatch MatchFamilies(const std::vector<std::pair<int64_t, RowHash>>& cloudParents,
                          const std::vector<CloudChild>& cloudChildren, const std::vector<TargetFamily>& targets) {
    FamilyMatch out;
    out.parents.assign(targets.size(), std::nullopt);
    out.children.resize(targets.size());
    for (size_t t = 0; t < targets.size(); ++t) out.children[t].assign(targets[t].children.size(), std::nullopt);

    std::unordered_map<int64_t, std::vector<const CloudChild*>> childrenOf;
    for (const CloudChild& c : cloudChildren) childrenOf[c.parent].push_back(&c);

    // Whole families first.
    CloudRowSet families, parents;
    for (const auto& [id, content] : cloudParents) {
        std::vector<RowHash> kids;
        for (const CloudChild* c : childrenOf[id]) kids.push_back(c->content);
        families.Add(*FamilyHash(content, kids), id);
    }
    std::unordered_map<int64_t, bool> taken;
    for (size_t t = 0; t < targets.size(); ++t) {
        std::vector<RowHash> kids;
        bool complete = true;
        for (const auto& c : targets[t].children) {
            if (!c) complete = false;
            else kids.push_back(*c);
        }
        std::optional<RowHash> family = complete ? FamilyHash(targets[t].parent, kids) : std::nullopt;
        if (!family) continue;
        if (std::optional<int64_t> id = families.Take(*family)) {
            out.parents[t] = id;
            taken[*id] = true;
            // Equal contents: each target child keeps one cloud child of that content.
            CloudRowSet own;
            for (const CloudChild* c : childrenOf[*id]) own.Add(c->content, c->id);
            for (size_t k = 0; k < targets[t].children.size(); ++k) out.children[t][k] = own.Take(*targets[t].children[k]);
        }
    }
    // Then parents alone, their children matched among their own.
    for (const auto& [id, content] : cloudParents)
        if (!taken.count(id)) parents.Add(content, id);
    for (size_t t = 0; t < targets.size(); ++t) {
        if (out.parents[t] || !targets[t].parent) continue;
        std::optional<int64_t> id = parents.Take(*targets[t].parent);
        if (!id) continue;
        out.parents[t] = id;
        taken[*id] = true;
        CloudRowSet own;
        for (const CloudChild* c : childrenOf[*id]) own.Add(c->content, c->id);
        for (size_t k = 0; k < targets[t].children.size(); ++k)
            if (targets[t].children[k]) out.children[t][k] = own.Take(*targets[t].children[k]);
    }
    std::unordered_map<int64_t, bool> keptChild;
    for (const auto& kids : out.children)
        for (const auto& k : kids)
            if (k) keptChild[*k] = true;
    for (const auto& [id, content] : cloudParents)
        if (!taken.count(id)) out.removedParents.push_back(id);
    for (const CloudChild& c : cloudChildren)
        if (!keptChild.count(c.id)) out.removedChildren.push_back(c.id);
    std::sort(out.removedParents.begin(), out.removedParents.end());
    std::sort(out.removedChildren.begin(), out.removedChildren.end());
    return out;
}

}  // namespace tw
