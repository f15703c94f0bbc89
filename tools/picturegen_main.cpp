// Build step: the picture collection file from its drawings.
//   tv_picturegen DRAWINGS.txt OUT.PIC
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/picture_collection.h"

// Turns a drawings text, read whole into memory, into the bytes of a picture collection file.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tv_picturegen DRAWINGS.txt OUT.PIC\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::string problem;
  const auto pictures = tv::driver::parseDrawings(text, problem);
  // Reading through the buffer iterators sets no end-of-file state on the stream, so !in means the
  // open failed.
  if (!in || !pictures) {
    std::fprintf(stderr, "%s: %s\n", argv[1], in ? problem.c_str() : "cannot be read");
    return 1;
  }
  const auto bytes = tv::driver::collectionFileBytes(*pictures);
  // Opened only after parsing succeeds, because trunc empties an existing output at once.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}
