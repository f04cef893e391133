#include "model/Crc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "model/FileSys.h"
#include "model/CountText.h"
#include "model/Tr.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RE_CRC_FOLDING 1
#endif

namespace {

constexpr std::uint64_t kPoly32 = 0x104C11DB7ull;  // with its x^32 term

struct TTables {
  // Slicing by 8: t16[k][i] and t32[k][i] are the CRCs of byte i followed by
  // k zero bytes (from start 0).
  std::array<std::array<std::uint16_t, 256>, 8> t16{};
  std::array<std::array<std::uint32_t, 256>, 8> t32{};

  TTables() {
    for (unsigned i = 0; i < 256; ++i) {
      std::uint32_t c16 = i << 8;
      for (int k = 0; k < 8; ++k) c16 = (c16 & 0x8000) ? ((c16 << 1) ^ 0x8005) : (c16 << 1);
      t16[0][i] = static_cast<std::uint16_t>(c16);
      std::uint32_t c32 = i << 24;
      for (int k = 0; k < 8; ++k) c32 = (c32 & 0x80000000u) ? ((c32 << 1) ^ 0x04C11DB7u) : (c32 << 1);
      t32[0][i] = c32;
    }
    for (unsigned i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) {
        t16[k][i] = static_cast<std::uint16_t>((t16[k - 1][i] << 8) ^ t16[0][t16[k - 1][i] >> 8]);
        t32[k][i] = (t32[k - 1][i] << 8) ^ t32[0][t32[k - 1][i] >> 24];
      }
  }
};

const TTables& Tables() {
  static const TTables t;
  return t;
}

std::uint32_t Crc32Sliced(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  const auto& t = Tables().t32;
  while (n >= 8) {
    std::uint32_t hi = crc ^ ((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                              (std::uint32_t(p[2]) << 8) | p[3]);
    crc = t[7][hi >> 24] ^ t[6][(hi >> 16) & 0xFF] ^ t[5][(hi >> 8) & 0xFF] ^ t[4][hi & 0xFF] ^
          t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n--) crc = t[0][((crc >> 24) ^ *p++) & 0xFF] ^ (crc << 8);
  return crc;
}

std::uint16_t Crc16Sliced(std::uint16_t crc, const unsigned char* p, std::size_t n) {
  const auto& t = Tables().t16;
  while (n >= 8) {
    const unsigned hi = (crc >> 8) ^ p[0], lo = (crc & 0xFF) ^ p[1];
    crc = static_cast<std::uint16_t>(t[7][hi] ^ t[6][lo] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                     t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    p += 8;
    n -= 8;
  }
  while (n--) crc = static_cast<std::uint16_t>(t[0][((crc >> 8) ^ *p++) & 0xFF] ^ (crc << 8));
  return crc;
}

#ifdef RE_CRC_FOLDING

// x^n mod P, the polynomial's bit i the coefficient of x^i.
constexpr std::uint64_t XPowMod(int n) {
  std::uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (1ull << 32)) r ^= kPoly32;
  }
  return r;
}

// Folding a 128-bit remainder D bits ahead: its high half times x^(D+64),
// its low half times x^D, both mod P (32-bit factors, so that each product
// of a half stays within 95 bits).
constexpr std::uint64_t kFold512Hi = XPowMod(512 + 64), kFold512Lo = XPowMod(512);
constexpr std::uint64_t kFold128Hi = XPowMod(128 + 64), kFold128Lo = XPowMod(128);

// The block as a polynomial of degree below 128 over the stream's order:
// the first byte's top bit the highest term.
__attribute__((target("pclmul,ssse3"))) inline __m128i Load(const unsigned char* p, __m128i reverse) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

__attribute__((target("pclmul,ssse3"))) inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

// The message M, with the start value added to its first 32 bits, is kept
// as four 128-bit remainders congruent mod P to its four interleaved
// streams of 16-byte blocks; they are folded into one, and its CRC (the
// remainder times x^32, mod P) is the table's CRC of its 16 bytes from 0.
// The blocks left over go through the table. n >= 64.
__attribute__((target("pclmul,ssse3"))) std::uint32_t Crc32Folded(std::uint32_t crc, const unsigned char* p,
                                                                  std::size_t n) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512Hi), static_cast<long long>(kFold512Lo));
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128Hi), static_cast<long long>(kFold128Lo));
  __m128i x0 = _mm_xor_si128(Load(p, reverse), _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(crc)), 12));
  __m128i x1 = Load(p + 16, reverse), x2 = Load(p + 32, reverse), x3 = Load(p + 48, reverse);
  p += 64;
  n -= 64;
  while (n >= 64) {
    x0 = _mm_xor_si128(Fold(x0, k512), Load(p, reverse));
    x1 = _mm_xor_si128(Fold(x1, k512), Load(p + 16, reverse));
    x2 = _mm_xor_si128(Fold(x2, k512), Load(p + 32, reverse));
    x3 = _mm_xor_si128(Fold(x3, k512), Load(p + 48, reverse));
    p += 64;
    n -= 64;
  }
  __m128i x = _mm_xor_si128(Fold(x0, k128), x1);
  x = _mm_xor_si128(Fold(x, k128), x2);
  x = _mm_xor_si128(Fold(x, k128), x3);
  while (n >= 16) {
    x = _mm_xor_si128(Fold(x, k128), Load(p, reverse));
    p += 16;
    n -= 16;
  }
  alignas(16) unsigned char bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(x, reverse));
  return Crc32Sliced(Crc32Sliced(0, bytes, 16), p, n);
}

bool CpuFolds() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}

const bool kFolds = CpuFolds();

#endif

// Below this, the folding's set-up and final step cost more than it saves.
constexpr std::size_t kFoldFrom = 128;

std::uint32_t Crc32Block(std::uint32_t crc, const unsigned char* p, std::size_t n) {
#ifdef RE_CRC_FOLDING
  if (n >= kFoldFrom && kFolds) return Crc32Folded(crc, p, n);
#endif
  return Crc32Sliced(crc, p, n);
}

}  // namespace

namespace crc32_ways {

std::uint32_t Table(std::uint32_t crc, const void* p, std::size_t n) {
  return Crc32Sliced(crc, static_cast<const unsigned char*>(p), n);
}

bool HasFolding() {
#ifdef RE_CRC_FOLDING
  return kFolds;
#else
  return false;
#endif
}

std::uint32_t Folding(std::uint32_t crc, const void* p, std::size_t n) {
#ifdef RE_CRC_FOLDING
  if (kFolds && n >= 64) return Crc32Folded(crc, static_cast<const unsigned char*>(p), n);
#endif
  return Table(crc, p, n);
}

}  // namespace crc32_ways

std::uint16_t TCrc::Crc16Byte(std::uint16_t crc, std::uint8_t b) {
  return static_cast<std::uint16_t>(Tables().t16[0][((crc >> 8) ^ b) & 0xFF] ^ (crc << 8));
}

std::uint32_t TCrc::Crc32Byte(std::uint32_t crc, std::uint8_t b) {
  return Tables().t32[0][((crc >> 24) ^ b) & 0xFF] ^ (crc << 8);
}

std::uint16_t TCrc::Crc16Str(std::string_view bytes, std::uint16_t start) {
  return Crc16Sliced(start, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::uint32_t TCrc::Crc32Str(std::string_view bytes, std::uint32_t start) {
  return Crc32Block(start, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::uint32_t TCrc::Crc32WideStr(std::u16string_view text, std::uint32_t start) {
  std::uint32_t crc = Crc32Byte(Crc32Byte(start, 0xFF), 0xFE);
  for (char16_t ch : text) {
    crc = Crc32Byte(crc, static_cast<std::uint8_t>(ch & 0xFF));
    crc = Crc32Byte(crc, static_cast<std::uint8_t>(ch >> 8));
  }
  return crc;
}

std::uint32_t TCrc::FileCrc32(std::string_view path) {
  std::uint32_t crc = 0xFFFFFFFFu;
  int fd = ::open(fsys::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return crc;
  // A buffer that stays in the processor's cache; no larger than a small
  // file needs (one byte more to see its end).
  constexpr std::size_t kBlock = 1 << 17;
  std::size_t block = kBlock;
  if (struct stat st {}; ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         static_cast<std::uint64_t>(st.st_size) < kBlock)
    block = static_cast<std::size_t>(st.st_size) + 1;
  auto buf = std::make_unique_for_overwrite<unsigned char[]>(block);
  for (;;) {
    ssize_t n = ::read(fd, buf.get(), block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    crc = Crc32Block(crc, buf.get(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return crc;
}

std::string FrameWithCrc16(std::string_view data, int lengthWidth) {
  if (lengthWidth != 2 && lengthWidth != 3)
    throw std::invalid_argument("FrameWithCrc16: length width must be 2 or 3");
  std::size_t limit = lengthWidth == 2 ? 0xFFFFu : 0xFFFFFFu;
  if (data.size() > limit)
    throw std::length_error(TrFormat(Tr("Запись для устройства слишком велика: %s, допустимо не больше %s"),
                                     {BytesText(static_cast<long long>(data.size())),
                                      BytesText(static_cast<long long>(limit))}));
  std::string out;
  out.reserve(data.size() + lengthWidth + 2);
  std::uint16_t crc = 0;
  for (int i = 0; i < lengthWidth; ++i) {
    auto b = static_cast<std::uint8_t>((data.size() >> (8 * i)) & 0xFF);
    out += static_cast<char>(b);
    crc = TCrc::Crc16Byte(crc, b);
  }
  crc = TCrc::Crc16Str(data, crc);
  out.append(data);
  out += static_cast<char>(crc & 0xFF);
  out += static_cast<char>(crc >> 8);
  return out;
}
