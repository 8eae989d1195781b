// The compressed-bank format: a 32-bit little-endian header H, then either a
// zlib stream that expands to H bytes (H > 0) or -H plain bytes (H <= 0).
#pragma once

#include <optional>

#include "core/bank.h"
#include "core/text.h"

namespace zk {

// The most plain bytes a compressed bank may claim; a larger claim is not
// trusted and reads as no data.
constexpr int64_t kMaxUncompressedBank = 256ll * 1024 * 1024;

Bank CompressBank(const Bank& plain);
// Never trusts the header: a bank that claims more than it holds, or more
// than kMaxUncompressedBank, yields an empty bank.
Bank UncompressBank(const Bank& packed);
// The same for data that must arrive whole (received files, sprays): nothing
// unless the bank expands to exactly what its header claims, at most `max`
// bytes, without an error from zlib.
std::optional<Bank> UncompressBankChecked(const Bank& packed, int64_t max = kMaxUncompressedBank);
String CompressString(StringView bytes);
String UncompressString(StringView bytes);

}  // namespace zk
