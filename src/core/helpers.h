// Text, number, angle, bit and time helpers used by every subsystem.
#pragma once

#include <cstdint>
#include <vector>

#include "core/list.h"
#include "core/stream.h"
#include "core/text.h"

namespace zk {

String trimstr(StringView text);
String trimstrlen(StringView text, int n);
// Characters of code 32 and below removed from both ends.
String trim_controls(StringView text);
// Every control character (below 32, and 127) replaced by `with` (a blank
// unless said): a text from outside then prints as one line and cannot forge
// further lines.
String replace_controls(StringView text, char16_t with = u' ');
String stringcrop(StringView text, StringView stop);
int stringbefore(StringView a, StringView b);
String zerofill(StringView text, int n);
String digit2(int n);
String stringvalueconcat(StringView text);
int32_t string_bytesum(StringView text);
String vhash(int n);
String Hex(int32_t n);
int64_t HexToDec(StringView text);
std::vector<String> get_color_segments(StringView text);

String trimfloat(StringView text);
String trimfloatpr(StringView text, int n);
String SizeToText(int32_t bytes);
String formatsec(int32_t seconds);

float dist(float x1, float y1, float x2, float y2);
float sqrdist(float x1, float y1, float x2, float y2);
float lerp(float a, float b, float t);
int clamp360(int angle);
// An angle in degrees brought into 0..360 as by adding 360 while it is below 0
// or subtracting 360 while it is above 360 (so 360 stays 360, 720 gives 360);
// a value that is not finite gives 0.
float wrap_turn(float degrees);
int RotationFromFloatToByte(float degrees);
float RotationFromByteToFloat(float value);
int RotationFromFloatToShort(float degrees);
float RotationFromShortToFloat(float value);

int ReadBit(int32_t value, int bit);
void ClearBit(int32_t& value, int bit);
int ReadBitLong(int64_t value, int bit);
void ClearBitLong(int64_t& value, int bit);
inline int ToggleBit(int32_t&, int) { return 0; }
inline int ToggleBitLong(int64_t&, int) { return 0; }
int arraycontains(const std::vector<int32_t>& array, int32_t value);
int arraycount(const std::vector<int32_t>& array, int32_t value);

int32_t GetTimeStamp();
String CurrentDate();
String CurrentTime();
String GetTimeStampDate(int64_t seconds);
int intmonth(StringView month);
String yesterday(StringView date);

String readbytes(Stream& stream);
String readbytes_size(Stream& stream, int n);
void writebytes(Stream& stream, StringView text);

struct TConfigHacker {
    // The file's lines, or nothing when it cannot be read.
    static bool readConfig(StringView path, std::vector<String>& lines);
    static void changeValues(StringView path, const std::vector<String>& keys, const std::vector<String>& values);
};

}  // namespace zk
