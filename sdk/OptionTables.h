#pragma once
// The terminal's options by number and the conversions between the values
// the terminal stores and the codes the library hands out. Data only.

#include <string_view>

namespace tarkoem {

inline constexpr int kInfoNumbers = 70;

// Option name of an info number; empty for 0, 12 and numbers outside 1..69.
std::string_view InfoOptionName(int number);

// Reply word that holds status number 1..25; -1 outside that range.
int StatusWordIndex(int number);

// "RS232BaudRate": the code of a stored rate (7 for any rate not in the
// list), and the rate written for a code (115200 from 7 up and below 0).
int BaudCodeFromRate(int rate);
int BaudRateFromCode(int code);

// "NewLng": the code of a stored language and the value written for a code.
int LanguageCodeFromStored(int stored);
int StoredFromLanguageCode(int code);

// "MThreshold", "EThreshold", "VThreshold": firmware below "Ver 5.04"
// stores the value + 20; later firmware maps a range.
int ThresholdFromStored(int stored, bool firmwareBelow504);
int StoredFromThreshold(int value, bool firmwareBelow504);

// Numbers whose values go through the conversions above.
inline constexpr int kInfoLanguage = 3;
inline constexpr int kInfoBaudRate = 9;
inline bool IsThresholdNumber(int number) { return number >= 23 && number <= 25; }

} // namespace tarkoem
