#pragma once
// The small text files the kernel shows about devices and processes (sysfs attributes such as
// idVendor and product, /proc/PID/comm), read as outside input: a moved root (tests, the
// virtual printer) or a device's own strings can hold anything. Plain functions over the
// file's text; reading the file is the caller's (readBoundedFile).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mst {

// The most a sysfs attribute or /proc text file may hold: one page.
inline constexpr std::size_t kMaxSysfsFileBytes = 4096;
// The longest value taken from one: a USB string descriptor holds at most 126 UTF-16
// characters, which is at most 378 bytes of UTF-8.
inline constexpr std::size_t kMaxAttributeValueBytes = 384;

// The first line of an attribute file, without its newline; bytes below 0x20 (tab included)
// and 0x7F become '?', so that a device's own string cannot steer a terminal. Nothing when
// the line is longer than kMaxAttributeValueBytes or the text is not one line of text (a NUL
// byte).
std::optional<std::string> attributeValue(std::string_view fileText);

// A USB id attribute (idVendor, idProduct): four hexadecimal digits, kept as written (the
// kernel writes lower case). Nothing for anything else.
std::optional<std::string> usbIdValue(std::string_view fileText);

// The process name of /proc/PID/comm: its first line, made safe as attributeValue makes it,
// at most 64 bytes (the kernel keeps 15). Nothing when it is empty or too long.
std::optional<std::string> processName(std::string_view fileText);

// The number N of a device name `prefix`N ("ttyUSB12" with "ttyUSB" gives 12): decimal
// digits only, no leading zero unless N is 0, at most 6 digits. Nothing otherwise.
std::optional<int> deviceIndex(std::string_view name, std::string_view prefix);

} // namespace mst
