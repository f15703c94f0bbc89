/*
 * Builds the 8-byte identity of a new card and the paths of temporary files.
 */
#include "store/format.h"

namespace tv::store {

CardId makeCardId(std::span<const uint8_t, kHandleImageSize> image, uint32_t cardCountBefore,
                  const platform::DateTime& now) {
  uint16_t sum = 0;
  for (size_t i = 0; i < kHandleImageSize; i += 2) sum = uint16_t(sum + loadLE<uint16_t>(&image[i]));
  CardId id{};
  storeLE<uint16_t>(&id[0], uint16_t(-sum));
  // Bit 7 keeps the odd second that the two-second time word drops.
  id[2] = uint8_t(((now.second & 1) << 7) | (now.hundredths & 0x7F));
  id[3] = uint8_t(cardCountBefore);
  // DOS time word: hours, minutes, two-second steps.
  storeLE<uint16_t>(&id[4], uint16_t((now.hour << 11) | ((now.minute & 0x3F) << 5) | (now.second >> 1)));
  // Day in bits 0 to 4, month in 5 to 8, years since 1980 above: 15 March 2024 gives 44 * 512 + 3
  // * 32 + 15 = 22639.
  storeLE<uint16_t>(&id[6], uint16_t((now.year - 1980) * 512 + now.month * 32 + now.day));
  return id;
}

std::string folderPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string temporaryFileName(const std::string& cardfilePath, const char* prefix, unsigned n) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = folderPart(cardfilePath) + prefix;
  do {
    // 0x1A gives "A1", and 0 still gives one digit.
    name += kHex[n & 15];
    n >>= 4;
  } while (n != 0);
  return name;
}

}  // namespace tv::store
