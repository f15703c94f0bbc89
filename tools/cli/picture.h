#pragma once
// The picture converter: PNG images into .PCT paint files the picture
// chooser accepts, and .PCT files back into PNG.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tv::tools {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top first
};

// A .PCT file of the image: 2 colours (one plane: black and white) or 16
// (four planes: the screen's palette), each pixel the nearest colour or,
// with `dither`, error-diffused (Floyd-Steinberg). The width is padded to
// 640 with black. The image must be at most 640 wide and 32,767 high.
std::vector<uint8_t> pctFromImage(const RgbImage& image, int colours, bool dither);
// The image a .PCT file shows (640 wide); nullopt when it is not one.
std::optional<RgbImage> imageFromPct(std::span<const uint8_t> pct);

// PNG files through libpng; false with `problem` set when they cannot be
// read or written.
bool readPngFile(const std::string& path, RgbImage& image, std::string& problem);
bool writePngFile(const std::string& path, const RgbImage& image, std::string& problem);

}  // namespace tv::tools
