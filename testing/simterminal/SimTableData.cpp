// The simulated terminal's table data: a schema text (10000), rows written
// (10001), read with field conditions (10002), deleted (10003) and counted
// (10033), and the batch tables' name command (3002) and confirmation
// (1502). Values are kept as the bytes they stand for: a number's
// little-endian bytes without leading zero bytes, a text's or binary
// value's bytes.

#include <algorithm>
#include <sstream>

#include "SimHandlers.h"

namespace velora::simterminal {

namespace {

char typeOf(const SimTable& t, int field) {
    // A field's spec is its type letter followed by its number: with "Pin=s2" field 2 has type
    // 's'. An unknown field gives 0, which readValue and writeValue treat as a type without bytes.
    for (const auto& [name, spec] : t.fields)
        if (!spec.empty() && std::atoi(spec.c_str() + 1) == field)
            return spec[0];
    return 0;
}

uint64_t numberOf(const Bytes& v) {
    uint64_t n = 0;
    for (std::size_t i = v.size(); i-- > 0;)
        n = n << 8 | v[i];
    return n;
}

// Reads bytes off the front of a request; false once it runs short.
struct Cursor {
    const Bytes& d;
    std::size_t at = 0;
    bool take(std::size_t n, Bytes& out) {
        if (at + n > d.size())
            return false;
        out.assign(d.begin() + static_cast<std::ptrdiff_t>(at), d.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        return true;
    }
    bool u8(std::size_t& v) {
        if (at >= d.size())
            return false;
        v = d[at++];
        return true;
    }
    bool u16(std::size_t& v) {
        if (at + 2 > d.size())
            return false;
        v = le16(d.data() + at);
        at += 2;
        return true;
    }
    bool done() const { return at >= d.size(); }
};

// A value as a write (or, `condition`, a read's filter) encodes it; false
// when the request runs short. Types without bytes give `present` false.
bool readValue(Cursor& c, char type, bool condition, Bytes& value, bool& present) {
    std::size_t n = 0;
    present = true;
    switch (type) {
    case 'i':
    case 'I':
        if (!c.u8(n) || !c.take(n, value))
            return false;
        // The trailing bytes are the highest, so 05 00 00 00 is kept as 05 and a zero as no bytes,
        // the same as a field that was not sent.
        while (!value.empty() && value.back() == 0)
            value.pop_back();
        return true;
    case 's': return c.u8(n) && c.take(n, value);
    case 'S': return c.u16(n) && c.take(n, value);
    case 'b':
        if (condition) {
            present = false;
            return true;
        }
        return c.u8(n) && c.take(n, value);
    case 'B':
        if (condition) { // the Base64 text: compared as a text, never matches decoded bytes here
            // The bytes are still taken so that the next condition starts in the right place, but
            // the condition itself is dropped and excludes no row.
            present = false;
            return c.u16(n) && c.take(n, value);
        }
        return c.u16(n) && c.take(n, value);
    default:
        present = false;
        return true;
    }
}

// A value as a read reply encodes it.
void writeValue(Bytes& out, char type, const Bytes& v) {
    // The letter picks the width of the length: the text "ab" goes out as 02 61 62 for 's' and as
    // 02 00 61 62 for 'S'.
    switch (type) {
    case 'i':
    case 'L':
    case 'l':
        out.push_back(static_cast<uint8_t>(v.size()));
        out.insert(out.end(), v.begin(), v.end());
        break;
    case 's':
    case 'b':
        out.push_back(static_cast<uint8_t>(v.size()));
        out.insert(out.end(), v.begin(), v.end());
        break;
    case 'S':
    case 'B':
        appendLe16(out, static_cast<uint16_t>(v.size()));
        out.insert(out.end(), v.begin(), v.end());
        break;
    default:
        break;
    }
}

bool equalValues(char type, const Bytes& a, const Bytes& b) {
    // Numbers are compared by value, so leading zero bytes make no difference; the other types
    // must agree byte for byte.
    return type == 'i' || type == 'I' ? numberOf(a) == numberOf(b) : a == b;
}

using Conditions = std::vector<std::pair<int, Bytes>>;

bool matches(const SimTable& t, const std::map<int, Bytes>& row, const Conditions& conditions) {
    // All conditions must hold, and with none every row matches. A field the row lacks counts as
    // empty, so it meets a condition for the number 0 or an empty text.
    for (const auto& [field, value] : conditions) {
        const auto it = row.find(field);
        const Bytes empty;
        if (!equalValues(typeOf(t, field), it == row.end() ? empty : it->second, value))
            return false;
    }
    return true;
}

// A row block: table, field count, field numbers, then the lines' values.
// Null when the table is unknown or the block malformed.
SimTable* rowBlock(TerminalState& s, const Bytes& d, std::vector<Conditions>& lines) {
    // Shared by write, delete and count. `lines` may already hold some lines when a later one
    // fails, so callers use it only after a non-null result.
    Cursor c{d};
    std::size_t table = 0, n = 0;
    if (!c.u8(table) || !c.u8(n))
        return nullptr;
    auto it = s.tableData.tables.find(static_cast<int>(table));
    if (it == s.tableData.tables.end())
        return nullptr;
    std::vector<int> fields;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t f = 0;
        if (!c.u8(f))
            return nullptr;
        fields.push_back(static_cast<int>(f));
    }
    // The block carries no line count: lines run to the end of the data, and a block that ends
    // after the field numbers has none.
    while (!c.done()) {
        Conditions line;
        for (int f : fields) {
            Bytes v;
            bool present = false;
            if (!readValue(c, typeOf(it->second, f), false, v, present))
                return nullptr;
            if (present)
                line.emplace_back(f, std::move(v));
        }
        lines.push_back(std::move(line));
    }
    return &it->second;
}

} // namespace

void putSchema(TerminalState& s, const std::string& schema) {
    TableDataState& t = s.tableData;
    t.schema = schema;
    // Rows live inside the tables, so a new schema discards them, even when it is the same text.
    t.tables.clear();
    std::string normalised = schema;
    std::replace(normalised.begin(), normalised.end(), '\r', '\n');
    std::istringstream lines(normalised);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream items(line);
        std::string item;
        SimTable table;
        bool first = true;
        // The first name=number pair names the table, the rest are fields: "user=1,UID=i1,Pin=s2"
        // makes table 1 with fields 1 and 2. Items without '=' are skipped.
        while (std::getline(items, item, ',')) {
            const auto eq = item.find('=');
            if (eq == std::string::npos)
                continue;
            if (first) {
                table.name = item.substr(0, eq);
                table.number = std::atoi(item.c_str() + eq + 1);
                first = false;
            } else {
                table.fields.emplace_back(item.substr(0, eq), item.substr(eq + 1));
            }
        }
        // Of two lines with the same number the first stands; a number that is missing or not
        // positive drops the line.
        if (!first && table.number > 0 && !t.tables.count(table.number))
            t.tables[table.number] = std::move(table);
    }
}

void installTableDataCommands(std::map<uint16_t, Handler>& h) {
    h[10000] = [](Context& c) -> Reply {
        if (c.state.tableData.schema.empty())
            return failed();
        return Reply{kOk, Bytes(c.state.tableData.schema.begin(), c.state.tableData.schema.end())};
    };
    // Rows arrive as a staged upload.
    h[10001] = [](Context& c) -> Reply {
        Bytes block;
        if (!takeStaged(c, block))
            return failed();
        std::vector<Conditions> lines;
        SimTable* t = rowBlock(c.state, block, lines);
        if (!t)
            return failed();
        // Rows are appended without looking for an equal one, so the same line written twice gives
        // two rows. If a line repeats a field number, the map keeps its first value.
        for (const Conditions& line : lines)
            t->rows.emplace_back(line.begin(), line.end());
        return {};
    };
    h[10003] = [](Context& c) -> Reply {
        std::vector<Conditions> lines;
        SimTable* t = rowBlock(c.state, c.request.data, lines);
        if (!t)
            return failed();
        auto& rows = t->rows;
        // A row goes when it meets every condition of at least one line. A block without lines
        // deletes nothing.
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const auto& row) {
                                      return std::any_of(lines.begin(), lines.end(),
                                                         [&](const Conditions& l) { return matches(*t, row, l); });
                                  }),
                   rows.end());
        return {};
    };
    h[10033] = [](Context& c) -> Reply {
        std::vector<Conditions> lines;
        SimTable* t = rowBlock(c.state, c.request.data, lines);
        if (!t)
            return failed();
        uint32_t count = 0;
        // Lines filter as in the delete, but a block without lines counts the whole table.
        for (const auto& row : t->rows)
            if (lines.empty() || std::any_of(lines.begin(), lines.end(),
                                             [&](const Conditions& l) { return matches(*t, row, l); }))
                ++count;
        return Reply{kOk, replyWord(count)};
    };
    // Read: table, wanted fields, option (0, or 1 1), conditions.
    h[10002] = [](Context& c) -> Reply {
        Cursor cur{c.request.data};
        std::size_t table = 0, n = 0, option = 0, count = 0;
        if (!cur.u8(table) || !cur.u8(n))
            return failed();
        auto it = c.state.tableData.tables.find(static_cast<int>(table));
        if (it == c.state.tableData.tables.end())
            return failed();
        const SimTable& t = it->second;
        std::vector<int> fields;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t f = 0;
            if (!cur.u8(f))
                return failed();
            fields.push_back(static_cast<int>(f));
        }
        // Option 0 is one byte; a 1 is followed by a second byte, which must be taken for the
        // condition count to be read from the right place. The option's value changes nothing
        // else.
        if (!cur.u8(option) || (option == 1 && !cur.u8(option)) || !cur.u8(count))
            return failed();
        std::vector<int> conditionFields;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t f = 0;
            if (!cur.u8(f))
                return failed();
            conditionFields.push_back(static_cast<int>(f));
        }
        Conditions conditions;
        for (int f : conditionFields) {
            Bytes v;
            bool present = false;
            if (!readValue(cur, typeOf(t, f), true, v, present))
                return failed();
            if (present)
                conditions.emplace_back(f, std::move(v));
        }
        // The reply starts with the table and fields and is sent even when no row matches. For
        // fields 1 ('i') and 2 ('s'), a row with 5 and "ab" adds 01 05 02 61 62.
        Bytes out{static_cast<uint8_t>(table), static_cast<uint8_t>(n)};
        for (int f : fields)
            out.push_back(static_cast<uint8_t>(f));
        for (const auto& row : t.rows) {
            if (!matches(t, row, conditions))
                continue;
            for (int f : fields) {
                const auto v = row.find(f);
                // A missing field of a type with a length is still written, as length zero, so
                // that the following values keep their places.
                writeValue(out, typeOf(t, f), v == row.end() ? Bytes() : v->second);
            }
        }
        return Reply{kOk, out};
    };
    h[3002] = [](Context& c) -> Reply {
        c.state.tableData.batchTable = requestText(c.request.data, 0, 100);
        return {};
    };
    h[1502] = [](Context& c) -> Reply {
        ++c.state.tableData.batchConfirms;
        // Refusals are used up one by one: set to 2, the next two confirmations fail and the third
        // succeeds. Refused ones are counted too.
        if (c.state.tableData.refuseBatchConfirm > 0) {
            --c.state.tableData.refuseBatchConfirm;
            return failed();
        }
        return {};
    };
}

} // namespace velora::simterminal
