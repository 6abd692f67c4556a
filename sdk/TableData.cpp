/*
 * Converts table rows between text and length-prefixed binary blocks, guided by a text schema that
 * gives one table per line. A schema line is first parsed into a SchemaTable; the two build
 * functions look up field names in it and pass the values to EncodeTableValue, while decoding goes
 * from the numbers in a reply back to fields and has decodeValue print them. Text is cut up with
 * StringTable, or with string views where rows can be many. Batch lines are parsed on their own,
 * without a schema.
 */
#include "TableData.h"

#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "ByteBuffer.h"
#include "ReplyText.h"
#include "StringTable.h"

namespace tarkoem {

namespace {

struct TableDeleter {
    void operator()(StringTable* t) const { StringTableFree(t); }
};
using Table = std::unique_ptr<StringTable, TableDeleter>;

Table makeTable() { return Table(StringTableCreate("=")); }

// The key of an item (before "="); empty when it has none.
std::string keyOf(const StringTable* t, int i) {
    const char* item = StringTableItemAt(t, i);
    const char* eq = item ? std::strchr(item, '=') : nullptr;
    return eq ? std::string(item, eq) : std::string();
}

// Stricter than keyOf, which gives an empty text both for an item without "=" and for one that
// starts with it: "=5" has no key here, "a=" has one.
bool hasKey(const StringTable* t, int i) {
    const char* item = StringTableItemAt(t, i);
    const char* eq = item ? std::strchr(item, '=') : nullptr;
    return eq && eq != item;
}

// Parses the table of one schema line (split at ",").
void fieldsOf(const StringTable* items, SchemaTable& out) {
    out.fields.clear();
    // Item 0 is the table's own name and number. In "User=1,PIN=i2,Name=s3" item 1 gives type i,
    // number 2 and name PIN. Items with nothing after "=" are passed over.
    for (int i = 1; i < StringTableCount(items); ++i) {
        const char* value = StringTableValueAt(items, i);
        if (!value || !*value)
            continue;
        TableField f;
        f.type = value[0];
        f.number = std::atoi(value + 1);
        f.name = keyOf(items, i);
        out.fields.push_back(std::move(f));
    }
}

// Walks the schema lines until `pick` accepts one. 1 found, 0 none, -1 no memory.
template <class Pick> int walkSchema(const char* schema, SchemaTable& out, Pick pick) {
    // Lines and items need separate tables, because splitting a line clears the table it goes into
    // while the lines are still being read.
    Table lines = makeTable(), items = makeTable();
    if (!lines || !items || StringTableSplitLines(lines.get(), schema ? schema : "") < 0)
        return -1;
    for (int l = 0; l < StringTableCount(lines.get()); ++l) {
        if (StringTableSplit(items.get(), StringTableItemAt(lines.get(), l), ",") < 0)
            return -1;
        const char* value = StringTableValueAt(items.get(), 0);
        if (!value)
            continue;
        const int number = std::atoi(value);
        if (pick(keyOf(items.get(), 0), number)) {
            // A fresh object also drops a name index built for an earlier table, which find would
            // otherwise go on using. Until a line is accepted, out stays untouched.
            out = SchemaTable();
            out.number = number;
            fieldsOf(items.get(), out);
            return 1;
        }
    }
    return 0;
}

// Stops at the first character that is no digit: "12ab" gives 12, a text without leading digits
// gives 0. Leaving the loop once 32 bits are passed keeps v from wrapping; 4294967295 is accepted,
// 4294967296 is too large.
uint64_t parseUnsigned(const char* text, bool& tooLarge) {
    uint64_t v = 0;
    tooLarge = false;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        if (v > 0xFFFFFFFFull)
            tooLarge = true;
        if (tooLarge)
            break;
    }
    return v;
}

bool append(ByteBuffer* out, const void* data, std::size_t n) { return ByteBufferAppend(out, data, n) == n; }

bool appendByte(ByteBuffer* out, uint8_t b) { return append(out, &b, 1); }

// Low byte first: 300 becomes 2C 01. Callers check against 0xFFFF beforehand, since higher bits
// are cut off.
bool appendLength16(ByteBuffer* out, std::size_t n) {
    const uint8_t b[2] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    return append(out, b, 2);
}

// Base64 text decoded; false when it is not Base64.
bool decodeBase64(const char* text, std::vector<uint8_t>& out) {
    out.assign(std::strlen(text) / 4 * 3 + 3, 0);
    const int n = Base64Decode(text, out.data(), out.size());
    if (n < 0)
        return false;
    // Characters that complete no group are not Base64 either.
    std::size_t significant = 0;
    for (const char* p = text; *p; ++p)
        if (*p != '\r' && *p != '\n' && *p != ' ')
            ++significant;
    if (significant % 4)
        return false;
    out.resize(static_cast<std::size_t>(n));
    return true;
}

} // namespace

// The first lookup builds the index, so later changes to fields would not be seen. Items are added
// in field order, which makes the position found the index in fields. Null means an unknown name
// or an index that could not be allocated; a partly filled one is not kept. The result points into
// fields and lasts while that vector is unchanged.
const TableField* SchemaTable::find(const char* name) const {
    if (!name)
        return nullptr;
    // The items keyed by field name, looked up through the hashed key index.
    if (!index_) {
        std::shared_ptr<StringTable> index(StringTableCreate("="), &StringTableFree);
        if (!index.get())
            return nullptr;
        for (const TableField& f : fields)
            if (StringTableAdd(index.get(), (f.name + "=").c_str()) < 0)
                return nullptr;
        index_ = std::move(index);
    }
    const int at = StringTableFindKey(index_.get(), name);
    return at < 0 ? nullptr : &fields[static_cast<std::size_t>(at)];
}

// With duplicate numbers the first field in schema order wins.
const TableField* SchemaTable::findNumber(int number) const {
    for (const TableField& f : fields)
        if (f.number == number)
            return &f;
    return nullptr;
}

int FindSchemaTable(const char* schema, const char* name, SchemaTable& out) {
    if (!name)
        return kTableNoSchema;
    const int r = walkSchema(schema, out, [&](const std::string& key, int) { return strcasecmp(key.c_str(), name) == 0; });
    if (r < 0)
        return kTableNoMemory;
    // A table whose number reads as 0 counts as not found, although out has been filled by then.
    // The search by number makes no such exception.
    return r == 1 && out.number != 0 ? 1 : kTableNoSchema;
}

int FindSchemaTableByNumber(const char* schema, int number, SchemaTable& out) {
    const int r = walkSchema(schema, out, [&](const std::string&, int n) { return n == number; });
    if (r < 0)
        return kTableNoMemory;
    return r == 1 ? 1 : kTableReplyTable;
}

// Returns 0 when the value was written or its type writes nothing. With condition set the value
// belongs to a filter, and some types take another form. After an error, out can hold a length
// without its data.
int EncodeTableValue(char type, const char* text, bool condition, ByteBuffer* out) {
    text = text ? text : "";
    const std::size_t length = std::strlen(text);
    switch (type) {
    case 'I':
        if (!condition)
            return 0;
        [[fallthrough]];
    case 'i': {
        bool tooLarge = false;
        const uint64_t v = parseUnsigned(text, tooLarge);
        if (tooLarge)
            return kTableValueTooLarge;
        // Zero has no significant byte: a row gets the single length 0, a condition gets length 1
        // followed by 0.
        if (v == 0) {
            const uint8_t zero[2] = {1, 0};
            return append(out, condition ? zero : zero + 1, condition ? 2 : 1) ? 0 : kTableBlockTooLarge;
        }
        // The fewest bytes that hold the value, low byte first: 300 becomes 2, 44, 1.
        const uint8_t size = v < 0x100 ? 1 : v < 0x10000 ? 2 : v < 0x1000000 ? 3 : 4;
        uint8_t b[5] = {size, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
        return append(out, b, 1u + size) ? 0 : kTableBlockTooLarge;
    }
    case 's':
        if (length > 0xFF)
            return kTableValueTooLarge;
        return appendByte(out, static_cast<uint8_t>(length)) && append(out, text, length) ? 0 : kTableBlockTooLarge;
    case 'S':
        if (length > 0xFFFF)
            return kTableValueTooLarge;
        return appendLength16(out, length) && append(out, text, length) ? 0 : kTableBlockTooLarge;
    case 'b':
    case 'B': {
        if (condition && type == 'b')
            return 0;
        if (condition) { // the text itself, as an S value
            if (length > 0xFFFF)
                return kTableValueTooLarge;
            return appendLength16(out, length) && append(out, text, length) ? 0 : kTableBlockTooLarge;
        }
        std::vector<uint8_t> bytes;
        // The limits apply to the decoded bytes, not to the Base64 text. Text that does not decode
        // gets the same code as a value that is too long.
        if (!decodeBase64(text, bytes) || bytes.size() > (type == 'b' ? 0xFFu : 0xFFFFu))
            return kTableValueTooLarge;
        const bool ok = type == 'b' ? appendByte(out, static_cast<uint8_t>(bytes.size()))
                                    : appendLength16(out, bytes.size());
        return ok && append(out, bytes.data(), bytes.size()) ? 0 : kTableBlockTooLarge;
    }
    default:
        return 0; // L, l and unknown letters write nothing
    }
}

namespace {

// The TAB-separated items of a line: their keys (before the first "=",
// empty when the item has none) and values. Split by hand: a row text of
// many lines must not cost a table's indexes per line.
struct LineItems {
    // Views into the line given to split, valid while that text lives. The vectors run in
    // parallel, one entry per item.
    std::vector<std::string_view> keys, values;
    std::vector<bool> keyed;
    void split(std::string_view line) {
        keys.clear();
        values.clear();
        keyed.clear();
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            const std::string_view item = line.substr(from, tab == std::string_view::npos ? line.npos : tab - from);
            const std::size_t eq = item.find('=');
            // An item is keyed when at least one character precedes its first "=": "PIN=5" is,
            // "=x" and "abc" are not. Later "=" characters stay in the value.
            keyed.push_back(eq != std::string_view::npos && eq > 0);
            keys.push_back(eq == std::string_view::npos ? item.substr(0, 0) : item.substr(0, eq));
            values.push_back(eq == std::string_view::npos ? item.substr(item.size()) : item.substr(eq + 1));
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
    }
};

// The lines of a text: CR, LF, CR LF and LF CR each end one (as
// StringTableSplitLines splits them), without copying the text.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(from, i - from));
        ++i;
        if (i < text.size() && (text[i] == '\r' || text[i] == '\n') && text[i] != c)
            ++i;
        from = i;
    }
    lines.push_back(text.substr(from));
    return lines;
}

bool sameName(std::string_view a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

// The block is the table number, the field count, the field numbers, then the values row by row.
// The first line both fixes the columns and is the first row. With table 1, PIN as i2 and Name as
// s3, a row of PIN=5 and Name=Al gives 1 2 2 3, then 1 5 and 2 A l. An error after the first
// append leaves out partly filled.
int BuildRowBlock(const SchemaTable& table, const char* rows, ByteBuffer* out) {
    // Lines holding nothing (a trailing line break) are no rows.
    std::vector<std::string_view> used = linesOf(rows ? rows : "");
    used.erase(std::remove_if(used.begin(), used.end(), [](std::string_view l) { return l.empty(); }), used.end());
    if (used.empty())
        return kTableItemCount;
    LineItems header, items;
    header.split(used[0]);
    const std::size_t count = header.keys.size();
    std::vector<const TableField*> descriptors(count, nullptr);
    std::vector<uint8_t> numbers;
    for (std::size_t i = 0; i < count; ++i) {
        if (!header.keyed[i])
            continue;
        const TableField* f = table.find(std::string(header.keys[i]).c_str());
        if (!f)
            return kTableUnknownField;
        descriptors[i] = f;
        numbers.push_back(static_cast<uint8_t>(f->number));
    }
    if (numbers.size() > 0xFF || table.number > 0xFF)
        return kTableValueTooLarge;
    if (!appendByte(out, static_cast<uint8_t>(table.number)) || !appendByte(out, static_cast<uint8_t>(numbers.size())) ||
        !append(out, numbers.data(), numbers.size()))
        return kTableBlockTooLarge;
    std::string value;
    for (std::string_view line : used) {
        items.split(line);
        if (items.keys.size() != count)
            return kTableItemCount;
        for (std::size_t i = 0; i < count; ++i) {
            if (!items.keyed[i])
                continue;
            const TableField* f = descriptors[i];
            // A column must carry the same name, apart from case, as in the first line; a key
            // where the first line had none also fails.
            if (!f || !sameName(items.keys[i], f->name))
                return kTableItemName;
            value.assign(items.values[i]);
            if (const int r = EncodeTableValue(f->type, value.c_str(), false, out))
                return r;
        }
    }
    return 0;
}

// Writes the table number, the field count and numbers, the option, then the filter as a count,
// field numbers and values. With table 1, PIN as i2 and Name as s3, the fields "*", no option and
// the filter "PIN=300" give 1 2 2 3 0 1 2 2 44 1.
int BuildReadRequest(const SchemaTable& table, const char* fields, const char* filter, const char* option,
                     ByteBuffer* out) {
    std::vector<uint8_t> wanted;
    if (fields && std::strcmp(fields, "*") == 0) {
        for (const TableField& f : table.fields)
            wanted.push_back(static_cast<uint8_t>(f.number));
    } else {
        Table names = makeTable();
        if (!names || StringTableSplit(names.get(), fields ? fields : "", "\t") < 0)
            return kTableNoMemory;
        // Unknown names are left out here, while an unknown name in the filter is an error.
        for (int i = 0; i < StringTableCount(names.get()); ++i)
            if (const TableField* f = table.find(StringTableItemAt(names.get(), i)))
                wanted.push_back(static_cast<uint8_t>(f->number));
    }
    if (wanted.size() > 0xFF || table.number > 0xFF)
        return kTableValueTooLarge;
    const uint8_t newRecord[2] = {1, 1}, none = 0;
    const bool plain = !option || !*option;
    // Tested before the first append, so a bad option leaves out unchanged.
    if (!plain && strcasecmp(option, "NewRecord") != 0)
        return kTableBadOption;
    if (!appendByte(out, static_cast<uint8_t>(table.number)) || !appendByte(out, static_cast<uint8_t>(wanted.size())) ||
        !append(out, wanted.data(), wanted.size()) || !append(out, plain ? &none : newRecord, plain ? 1 : 2))
        return kTableBlockTooLarge;
    if (!filter || !*filter)
        return appendByte(out, 0) ? 0 : kTableBlockTooLarge;
    Table conditions = makeTable();
    if (!conditions || StringTableSplit(conditions.get(), filter, "\t") < 0)
        return kTableNoMemory;
    // Holds addresses in the pool of conditions and in table.fields, so neither may change before
    // the values are written.
    std::vector<std::pair<const TableField*, const char*>> kept;
    for (int i = 0; i < StringTableCount(conditions.get()); ++i) {
        if (!hasKey(conditions.get(), i))
            continue;
        const TableField* f = table.find(keyOf(conditions.get(), i).c_str());
        if (!f)
            return kTableUnknownField;
        kept.emplace_back(f, StringTableValueAt(conditions.get(), i));
    }
    if (kept.size() > 0xFF)
        return kTableValueTooLarge;
    if (!appendByte(out, static_cast<uint8_t>(kept.size())))
        return kTableBlockTooLarge;
    for (const auto& [f, value] : kept)
        if (!appendByte(out, static_cast<uint8_t>(f->number)))
            return kTableBlockTooLarge;
    for (const auto& [f, value] : kept)
        if (const int r = EncodeTableValue(f->type, value, true, out))
            return r;
    return 0;
}

namespace {

// One value of a reply row as text; false when its length runs past the
// data or its type's width.
bool decodeValue(char type, const uint8_t* data, std::size_t length, std::size_t& at, std::string& text) {
    // Needs at to be no greater than length, or the subtraction would wrap. On false neither at
    // nor text has changed.
    const std::size_t left = length - at;
    auto number = [&](std::size_t width) {
        // Testing for an empty rest first guards both the read of the count and left - 1. A count
        // of 0 reads as the number 0.
        if (left < 1 || data[at] > width || data[at] > left - 1)
            return false;
        const std::size_t n = data[at];
        uint64_t v = 0;
        for (std::size_t i = n; i-- > 0;)
            v = v << 8 | data[at + 1 + i];
        char digits[24];
        std::snprintf(digits, sizeof digits, "%" PRIu64, v);
        text += digits;
        at += 1 + n;
        return true;
    };
    auto bytes = [&](std::size_t prefix, std::size_t width, bool base64) {
        if (left < prefix)
            return false;
        const std::size_t n = prefix == 1 ? data[at] : static_cast<std::size_t>(data[at] | data[at + 1] << 8);
        if (n > width || n > left - prefix)
            return false;
        const uint8_t* p = data + at + prefix;
        if (base64) {
            std::string encoded(Base64EncodedSize(n), '\0');
            encoded.resize(static_cast<std::size_t>(Base64Encode(p, n, encoded.data())));
            text += encoded;
        } else {
            text.append(reinterpret_cast<const char*>(p), n);
        }
        at += prefix + n;
        return true;
    };
    switch (type) {
    case 'i': return number(4);
    case 'L':
    case 'l': return number(8);
    // For s and b a length above 127 makes the reply bad, a tighter limit than the 255 bytes
    // EncodeTableValue accepts.
    case 's': return bytes(1, 127, false);
    case 'S': return bytes(2, 0xFFFF, false);
    case 'b': return bytes(1, 127, true);
    case 'B': return bytes(2, 0xFFFF, true);
    default: return true;
    }
}

} // namespace

// Gives a line of field names, then one line per row, with commas between and CR LF at the end.
// The bytes 1 2 2 3 1 5 2 A l, as in the example at BuildRowBlock, give "PIN,Name" and "5,Al" and
// the result 1. Without row bytes the names stand alone and the result is 0.
int DecodeTableRow(const char* schema, const uint8_t* data, std::size_t length, std::string& text) {
    text.clear();
    if (!data || length < 2)
        return kTableBadReply;
    SchemaTable table;
    const int found = FindSchemaTableByNumber(schema, data[0], table);
    if (found != 1)
        return found;
    const std::size_t n = data[1];
    if (n == 0)
        return kTableReplyNoFields;
    if (length < 2 + n)
        return kTableBadReply;
    std::vector<const TableField*> fields;
    for (std::size_t i = 0; i < n; ++i)
        if (const TableField* f = table.findNumber(data[2 + i]))
            fields.push_back(f);
    // Past this point fields has exactly n entries in the order of the numbers, so the loops below
    // index it without a check.
    if (fields.size() < n)
        return kTableReplyField;
    for (std::size_t i = 0; i < n; ++i)
        text += fields[i]->name + (i + 1 < n ? "," : "\r\n");
    int rows = 0;
    std::size_t at = 2 + n;
    while (at < length) {
        ++rows;
        const std::size_t rowStart = at;
        for (std::size_t i = 0; i < n; ++i) {
            if (!decodeValue(fields[i]->type, data, length, at, text)) {
                text.clear();
                return kTableBadReply;
            }
            // Data that ends between two fields closes the row early; the short row still counts.
            const bool last = i + 1 == n || at >= length;
            text += last ? "\r\n" : ",";
            if (last)
                break;
        }
        // Without this the loop would not end, since at stands still. The row has been counted,
        // and the bytes left are ignored.
        if (at == rowStart)
            break; // a row of types without bytes
    }
    return rows;
}

// Expects one number for ExtUser and four otherwise, each as a name, "=", digits and a TAB, then
// the user ID. The names are not checked. Text after the last CR LF is ignored. On false, out
// keeps the lines read before the bad one.
bool ParseBatchLines(BatchTable table, const char* text, std::vector<BatchLine>& out) {
    out.clear();
    if (!text)
        return true;
    const int numbers = table == BatchTable::ExtUser ? 1 : 4;
    const uint32_t mask = table == BatchTable::ExtUser ? 0xFFu : 0xFFFFu;
    const char* p = text;
    while (const char* end = std::strstr(p, "\r\n")) {
        BatchLine line;
        const char* q = p;
        for (int i = 0; i < numbers; ++i) {
            const char* eq = static_cast<const char*>(std::memchr(q, '=', static_cast<std::size_t>(end - q)));
            if (!eq)
                return false;
            q = eq + 1;
            if (q >= end || *q < '0' || *q > '9')
                return false;
            uint32_t v = 0;
            // Masking at each digit gives the same result as masking the full number: 70000 with
            // 0xFFFF ends as 4464.
            for (; q < end && *q >= '0' && *q <= '9'; ++q)
                v = (v * 10 + static_cast<uint32_t>(*q - '0')) & mask;
            if (q >= end || *q != '\t')
                return false;
            ++q;
            line.numbers[i] = v;
        }
        const char* eq = static_cast<const char*>(std::memchr(q, '=', static_cast<std::size_t>(end - q)));
        if (!eq)
            return false;
        // The user ID: after the last "=" of the line.
        const char* last = eq;
        // For "Pin=a=7" the ID is "7"; an "=" at the line's end gives an empty ID.
        for (const char* r = eq + 1; r < end; ++r)
            if (*r == '=')
                last = r;
        line.id.assign(last + 1, end);
        out.push_back(std::move(line));
        p = end + 2;
    }
    return true;
}

} // namespace tarkoem
