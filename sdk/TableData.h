#pragma once
// The table-data interface's pure parts: the terminal's schema text, the
// value encodings of each type letter, row blocks and read requests built
// from text, the read reply decoded back to text, and the lines of the two
// batch tables. No terminal needed; the exports are in TableDataExports.cpp.
//
// Schema text: a line per table, items separated by ","; item 0 is
// "name=number", each further item "field=<type letter><number>".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarkoem {

struct ByteBuffer;
struct StringTable;

// Results of the family.
inline constexpr int kTableNoSchema = -15100;      // schema unread, or no such table
inline constexpr int kTableUnknownField = -15101;
inline constexpr int kTableItemCount = -15102;
inline constexpr int kTableItemName = -15103;
inline constexpr int kTableNoMemory = -15104;
inline constexpr int kTableBadReply = -15105;
inline constexpr int kTableBlockTooLarge = -15106;
inline constexpr int kTableValueTooLarge = -15107; // a value or field count that its length byte cannot hold
inline constexpr int kTableBadOption = -15108;
inline constexpr int kTableReplyTable = -15113;
inline constexpr int kTableReplyNoFields = -15114;
inline constexpr int kTableReplyField = -15115;

inline constexpr std::size_t kTableBlockLimit = 64u << 20;

struct TableField {
    int number = 0;
    char type = 0;
    std::string name;
};

struct SchemaTable {
    int number = 0;
    std::vector<TableField> fields; // schema order
    // The field whose item key is `name` (case counts); null when none.
    const TableField* find(const char* name) const;
    const TableField* findNumber(int number) const;

private:
    // The fields' items keyed by name, built at the first lookup.
    mutable std::shared_ptr<StringTable> index_;
};

// The first table whose name equals `name` regardless of case (number not
// 0). 1, kTableNoSchema, or kTableNoMemory.
int FindSchemaTable(const char* schema, const char* name, SchemaTable& out);
// The first table with that number; 1, kTableReplyTable, or kTableNoMemory.
int FindSchemaTableByNumber(const char* schema, int number, SchemaTable& out);

// One value of a row (condition false) or of a read's filter (condition
// true) appended to `out` by its type letter. 0, kTableValueTooLarge, or
// kTableBlockTooLarge when `out` has no room.
int EncodeTableValue(char type, const char* text, bool condition, ByteBuffer* out);

// A row block from row text (lines of TAB-separated name=value items; every
// line with the first line's names in its order). 0 or a family code.
int BuildRowBlock(const SchemaTable& table, const char* rows, ByteBuffer* out);

// The request of a read: `fields` "*" or TAB-separated names (unknown ones
// dropped), `filter` TAB-separated name=value conditions (null or empty:
// none), `option` null, empty or "NewRecord". 0 or a family code.
int BuildReadRequest(const SchemaTable& table, const char* fields, const char* filter, const char* option,
                     ByteBuffer* out);

// The read reply as text: the field names, then a line per row, values
// separated by "," and lines ended by CR LF. The rows begun, or a family
// code (text then empty).
int DecodeTableRow(const char* schema, const uint8_t* data, std::size_t length, std::string& text);

// The batch tables: "extuser" lines "a=number TAB b=user ID", "usertime"
// lines of four "x=number TAB" and "y=user ID"; numbers kept modulo the
// field's width (8 bits for extuser, 16 for usertime).
enum class BatchTable { ExtUser, UserTime };
struct BatchLine {
    uint32_t numbers[4] = {};
    std::string id;
};
// The lines ended by CR LF (a last line without it is ignored). False at
// the first malformed line.
bool ParseBatchLines(BatchTable table, const char* text, std::vector<BatchLine>& out);

} // namespace tarkoem
