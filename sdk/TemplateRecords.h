#pragma once
// What the template, face and card commands send and what the template
// reads bring back: the requests, the records of the template view and the
// index over them. Pure functions; the exports are in Templates.cpp.
//
// Template view records, as the bulk reads place them: a 16-bit record
// length counting this 6-byte header, the user number (16-bit), finger,
// flag, the template. VA3750-class terminals send fixed records of 1670
// bytes instead: the template's own length (16-bit), number, finger, flag,
// the template padded to the record.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CallFrame.h"

namespace tarkoem {

inline constexpr std::size_t kTemplateRecordHeader = 6;
inline constexpr std::size_t kFixedTemplateRecordSize = 1670;
inline constexpr std::size_t kTemplateIdWidth = 24;
inline constexpr std::size_t kFaceRequestSize = 28;
inline constexpr std::size_t kCardDirectorySize = 12;
inline constexpr std::size_t kCardDataSize = 4096;
inline constexpr uint32_t kIndexWalkLimit = 50000; // the index walk stops past this user number

// Requests.
Request TemplateRequest(uint32_t number, int finger);                                  // 9, 19, 88
Request TemplateWrite(uint32_t number, int finger, const uint8_t* t, std::size_t n);  // 10: 5 + n
Request TemplateWriteWithFlag(uint32_t number, int finger, int flag, const uint8_t* t, std::size_t n); // 87: 6 + n
Request TemplateAppend(uint32_t number, const uint8_t* t, std::size_t n);             // 17: 13 + n
Request TextTemplateWrite(const char* id, int flag, int finger, const uint8_t* t, std::size_t n); // 132: 28 + n
Request TextIdRequest(const char* id);                                                 // 133: 24
Request TextTemplateRequest(const char* id, int finger);                               // 134: 25
Request FaceRequest(const char* id, int index, std::size_t length);                    // 150-152: 28
// The card block: the user number (32-bit on long-number terminals, else
// 16-bit), the 12-byte directory, then as many data bytes as its four
// entries' 16-bit lengths add up to. False when they add up to more than
// the 4096 bytes of card data.
bool CardBlock(uint32_t number, bool longNumbers, const uint8_t* directory, const uint8_t* data,
               std::vector<uint8_t>& block);

// One record of a template view.
struct TemplateRecord {
    uint32_t number = 0;
    uint8_t finger = 0, flag = 0;
    const uint8_t* data = nullptr; // the template
    std::size_t length = 0;        // its bytes, within the record and the view
    std::size_t size = 0;          // the record's bytes; the next one starts there
};
// The record at `at` of a view of `length` bytes; false at the end, or for
// a record that is shorter than its header or crosses the view's end.
bool TemplateRecordAt(const uint8_t* view, std::size_t length, std::size_t at, bool fixed, TemplateRecord& out);
// The first record of that user and finger.
bool FindTemplateRecord(const uint8_t* view, std::size_t length, bool fixed, uint32_t number, int finger,
                        TemplateRecord& out);
// The index: for users 0-50002 and fingers 0-9 the position (record offset
// + 6) of the first such record, 0 when absent. The walk ends at a user
// number above 50000 or a malformed record.
void BuildTemplateIndex(int32_t* index, const uint8_t* view, std::size_t length);
std::size_t TemplateIndexBytes();

} // namespace tarkoem
