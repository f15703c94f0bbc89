/*
 * Converts pictures both ways between PNG and the bit planes of .PCT, with an RGB image of three
 * bytes a pixel in between. The two file name endings choose the direction. Towards .PCT, each
 * decoded pixel is matched to a palette entry whose bits are spread over the planes; the other way
 * gathers the bits and looks the colour up. Both directions write through one helper that only
 * creates files, so the command clears a taken output name beforehand.
 */
#include "tools/cli/picture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <ostream>

#include "dialogs/picture_format.h"
#include "driver/screen.h"
#include "platform/files.h"
#include "tools/cli/commands.h"
#include "tools/cli/session.h"

namespace tv::tools {

namespace {

using dialogs::kPctLineBytes;
using dialogs::kPctWidthPixels;

// 256 MiB, the limit for an input file of either kind, as the .PCT branch uses it too.
constexpr size_t kMaxPngBytes = size_t(256) << 20;

// Fails when the name is taken. A failed write closes and deletes the partial file, and the error
// reported is the write's, whatever the delete returns.
bool writeNew(const std::string& path, const std::vector<uint8_t>& bytes, std::string& problem) {
  platform::FileHandle f = platform::kNoFile;
  platform::FileError e = platform::openFile(path, platform::FileMode::CreateNew, f);
  if (e == platform::FileError::None) {
    const platform::IoResult r = platform::writeAt(f, 0, bytes);
    platform::closeFile(f);
    if (r.ok()) return true;
    platform::deleteFile(path);
    e = r.error;
  }
  problem = path + ": cannot be written (" + platform::fileErrorName(e) + ")";
  return false;
}

int channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

// The palette entry nearest to (r, g, b) among the first `colours`
// (2: black and white).
int nearest(int r, int g, int b, int colours) {
  // The weights add up to 1000, so brightness is compared with 128 without fractions: grey 128
  // gives 128000 and becomes 15, grey 127 gives 127000 and becomes 0.
  if (colours == 2) return (r * 299 + g * 587 + b * 114) >= 128 * 1000 ? 15 : 0;
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    const uint32_t p = driver::kEgaPalette[size_t(i)];
    const long dr = r - channel(p, 16), dg = g - channel(p, 8), db = b - channel(p, 0);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

}  // namespace

// The image must be no wider than a .PCT line, or a pixel's bit would land in the next line, and
// its height must fit the 16-bit field; readPngFile checks both. The buffer starts as zeros, so
// the part right of a narrower image stays colour 0.
std::vector<uint8_t> pctFromImage(const RgbImage& image, int colours, bool dither) {
  const int planes = colours == 2 ? 1 : 4;
  const size_t lines = size_t(image.height);
  std::vector<uint8_t> pct(dialogs::kPctHeaderBytes + size_t(planes) * lines * kPctLineBytes, 0);
  pct[0] = 0;
  storeLE<uint16_t>(&pct[1], uint16_t(lines));
  storeLE<uint16_t>(&pct[3], uint16_t(kPctWidthPixels));
  pct[5] = uint8_t(planes);
  // Error diffusion works on this row and the next, in 1/16ths.
  std::vector<std::array<int, 3>> error(size_t(image.width) + 2), next(size_t(image.width) + 2);
  for (size_t y = 0; y < lines; ++y) {
    std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* px = &image.rgb[(y * size_t(image.width) + size_t(x)) * 3];
      std::array<int, 3> want{};
      // Entry x + 1 holds the error for pixel x, which leaves a spare entry at each end so that
      // edge pixels need no test. A value of 100 with a stored error of 80 becomes 105. The clamp
      // also bounds the error passed on.
      for (int c = 0; c < 3; ++c)
        want[size_t(c)] = std::clamp(px[c] + (dither ? error[size_t(x) + 1][size_t(c)] / 16 : 0), 0, 255);
      const int colour = nearest(want[0], want[1], want[2], colours);
      // All lines of one plane come before the next plane. Colour 5 sets its bit in planes 0 and
      // 2; pixel 10 is bit 0x20 of byte 1 in its line, as the leftmost pixel is the top bit. With
      // one plane, colour 15 becomes a single set bit.
      for (int p = 0; p < planes; ++p) {
        const bool set = planes == 1 ? colour != 0 : (colour >> p) & 1;
        if (set)
          pct[dialogs::kPctHeaderBytes + (size_t(p) * lines + y) * kPctLineBytes + size_t(x) / 8] |=
              uint8_t(0x80 >> (x & 7));
      }
      if (!dither) continue;
      const uint32_t got = driver::kEgaPalette[size_t(colour)];
      const std::array<int, 3> e{want[0] - channel(got, 16), want[1] - channel(got, 8), want[2] - channel(got, 0)};
      for (size_t c = 0; c < 3; ++c) {
        // The shares 7, 3, 5 and 1 add up to 16: right, below left, below and below right. An
        // error of 16 adds 112 on the right, which counts as 7 there once divided. Shares that
        // fall in the spare end entries are dropped.
        error[size_t(x) + 2][c] += e[c] * 7;
        next[size_t(x)][c] += e[c] * 3;
        next[size_t(x) + 1][c] += e[c] * 5;
        next[size_t(x) + 2][c] += e[c];
      }
    }
    std::swap(error, next);
  }
  return pct;
}

// Returns nothing when the header check fails. That check is given the full size of the data, and
// the plane reads below rely on it, as they test no bounds themselves.
std::optional<RgbImage> imageFromPct(std::span<const uint8_t> pct) {
  const std::optional<dialogs::PctFile> head = dialogs::pctHeaderOf(pct, pct.size());
  if (!head) return std::nullopt;
  RgbImage image;
  image.width = kPctWidthPixels;
  image.height = head->lines;
  image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
  for (size_t y = 0; y < head->lines; ++y)
    for (size_t x = 0; x < size_t(kPctWidthPixels); ++x) {
      int colour = 0;
      for (int p = 0; p < head->planes; ++p)
        if (pct[size_t(head->planeOffset(p)) + y * kPctLineBytes + x / 8] & (0x80 >> (x & 7))) colour |= 1 << p;
      // A single plane gives only 0 or 1, so a set bit is raised to 15, the entry nearest() picks
      // for white.
      if (head->planes == 1 && colour) colour = 15;
      const uint32_t rgb = driver::kEgaPalette[size_t(colour)];
      uint8_t* out = &image.rgb[(y * size_t(kPctWidthPixels) + x) * 3];
      out[0] = uint8_t(rgb >> 16), out[1] = uint8_t(rgb >> 8), out[2] = uint8_t(rgb);
    }
  return image;
}

bool readPngFile(const std::string& path, RgbImage& image, std::string& problem) {
  std::string bytes;
  if (!readWholeFile(path, kMaxPngBytes, bytes, problem)) return false;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    problem = path + ": not a PNG image (" + png.message + ")";
    return false;
  }
  // The size is known from the header alone, so an oversized image is refused before its pixels
  // take memory. Leaving between begin and finish needs png_image_free, as libpng holds state from
  // the begin call.
  if (png.width == 0 || png.height == 0 || png.width > unsigned(kPctWidthPixels) ||
      png.height > dialogs::kMaxPctLines) {
    problem = path + ": the image is " + std::to_string(png.width) + " x " + std::to_string(png.height) +
              " pixels; a .PCT picture is at most 640 wide and 32767 high";
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  image.width = int(png.width);
  image.height = int(png.height);
  image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
  // Transparent pixels become black, as the screen behind a card picture is.
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&png, &black, image.rgb.data(), 0, nullptr)) {
    problem = path + ": the PNG image cannot be read (" + png.message + ")";
    png_image_free(&png);
    return false;
  }
  return true;
}

bool writePngFile(const std::string& path, const RgbImage& image, std::string& problem) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer this call only works out the size; the second one fills a buffer of that size
  // and sets size to the bytes used.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), 0, nullptr)) {
    problem = path + ": the PNG image cannot be made (" + png.message + ")";
    return false;
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr)) {
    problem = path + ": the PNG image cannot be made (" + png.message + ")";
    return false;
  }
  bytes.resize(size);
  return writeNew(path, bytes, problem);
}

namespace {

// ext must be in lower case, as only the name is lowered: PHOTO.PNG matches .png. The cast matters
// because tolower is undefined for negative char values.
bool endsWith(std::string_view name, std::string_view ext) {
  if (name.size() < ext.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - ext.size() + i])) != ext[i]) return false;
  return true;
}

}  // namespace

int runPicture(const Args& args, ToolIo io) {
  std::vector<std::string> files;
  int colours = 16;
  bool dither = false, replace = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--colours" || a == "--colors") {
      // Only 2 and 16 pass, so the stoi below cannot throw.
      if (i + 1 >= args.size() || (args[i + 1] != "2" && args[i + 1] != "16")) {
        io.err << "picture: --colours takes 2 or 16 (see tallyvane-tool picture --help)\n";
        return Exit::kUsage;
      }
      colours = std::stoi(args[++i]);
    } else if (a == "--dither") {
      dither = true;
    } else if (a == "--replace") {
      replace = true;
    } else if (!a.starts_with("--") && files.size() < 2) {
      files.push_back(a);
    } else {
      io.err << "picture: unexpected argument \"" << a << "\" (see tallyvane-tool picture --help)\n";
      return Exit::kUsage;
    }
  }
  if (files.size() != 2) {
    io.err << "usage: tallyvane-tool picture IN.png OUT.pct | IN.pct OUT.png (see tallyvane-tool picture --help)\n";
    return Exit::kUsage;
  }
  const std::string &in = files[0], &out = files[1];
  const bool toPct = endsWith(in, ".png") && endsWith(out, ".pct");
  const bool toPng = endsWith(in, ".pct") && endsWith(out, ".png");
  if (!toPct && !toPng) {
    io.err << "picture: converts a .png into a .pct or a .pct into a .png (see tallyvane-tool picture --help)\n";
    return Exit::kUsage;
  }
  if (platform::nameTaken(out)) {
    if (!replace) {
      io.err << out << ": exists already (give --replace to replace it)\n";
      return Exit::kFailed;
    }
    // The order of the tests keeps the delete from being tried on anything but a plain file.
    if (!platform::isPlainFile(out) || platform::deleteFile(out) != platform::FileError::None) {
      io.err << out << ": cannot be replaced (not a plain file, or not ours to remove)\n";
      return Exit::kFailed;
    }
  }
  std::string problem;
  if (toPct) {
    RgbImage image;
    if (!readPngFile(in, image, problem) || !writeNew(out, pctFromImage(image, colours, dither), problem)) {
      io.err << problem << "\n";
      return Exit::kFailed;
    }
    io.out << out << ": " << image.width << " x " << image.height << " pixels in " << colours << " colours"
           << (image.width < kPctWidthPixels ? ", padded to 640 wide" : "") << "\n";
    return Exit::kOk;
  }
  std::string bytes;
  if (!readWholeFile(in, kMaxPngBytes, bytes, problem)) {
    io.err << problem << "\n";
    return Exit::kFailed;
  }
  const std::optional<RgbImage> image = imageFromPct({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  if (!image) {
    io.err << in << ": not a .PCT picture (format byte 0, width 640, 1 to 32767 lines, 1 to 4 planes, all present)\n";
    return Exit::kFailed;
  }
  if (!writePngFile(out, *image, problem)) {
    io.err << problem << "\n";
    return Exit::kFailed;
  }
  io.out << out << ": " << image->width << " x " << image->height << " pixels\n";
  return Exit::kOk;
}

}  // namespace tv::tools
