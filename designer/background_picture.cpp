// Background pictures and the pictures of picture buttons: chosen with the
// picture chooser, made into a background item (the picture inside it, or a
// reference to a rectangle of a .PCT file) and placed by moving.
#include <algorithm>
#include <vector>

#include "designer/designer.h"
#include "designer/messages.h"
#include "designer/placing.h"
#include "designer/private/session.h"
#include "dialogs/picture_format.h"
#include "platform/files.h"

namespace tv::designer {

namespace {

constexpr int kMessageNoRoom = 8;
constexpr int kMessagePrevious = 34;
// Both headers begin alike: kind in byte 0, flags in byte 1, whole item size in bytes 2 and 3,
// then x and y as 16-bit values. The longer one has six more bytes, left zero here.
constexpr size_t kInlineHeaderBytes = 8;
constexpr size_t kReferenceHeaderBytes = 14;
constexpr uint64_t kMaxTransferredBytes = 65536;  // more than a card can hold: refused below

// A DOS error number for the message shown when the ~LP~ file cannot be read.
int dosErrorOf(platform::FileError e) {
  switch (e) {
    case platform::FileError::NotFound: return 2;
    case platform::FileError::Access: return 5;
    // Oversized files and short reads arrive here too, as readTransferred reports both as Io.
    default: return 30;  // read fault
  }
}

// The size is checked before the buffer is resized, and the file is closed on every path once it
// has been opened. After a failure bytes may be partly filled, so its contents count only when the
// result is true.
bool readTransferred(const std::string& name, std::vector<uint8_t>& bytes, platform::FileError& error) {
  platform::FileHandle f = platform::kNoFile;
  error = platform::openFile(name, platform::FileMode::Read, f);
  if (error != platform::FileError::None) return false;
  uint64_t size = 0;
  error = platform::fileSize(f, size);
  if (error == platform::FileError::None && size > kMaxTransferredBytes) error = platform::FileError::Io;
  if (error == platform::FileError::None) {
    bytes.resize(size_t(size));
    const platform::IoResult r = platform::readAt(f, 0, bytes);
    if (!r.ok() || r.bytes != bytes.size()) error = r.ok() ? platform::FileError::Io : r.error;
  }
  platform::closeFile(f);
  return error == platform::FileError::None;
}

}  // namespace

// Use item and the two sizes only when this returns true: a refusal for lack of room or a
// cancelled placing comes after they have been filled in.
bool chooseBackgroundPicture(Session& s, uint8_t labelFlags, std::vector<uint8_t>& item, int& widthPixels,
                             int& heightPixels) {
  const std::optional<ChosenPicture> chosen = choosePictureForDesign(s.rt);
  drawDesign(s);
  if (!chosen) return false;
  if (chosen->previousImage) {
    designerMessage(s.rt, kMessagePrevious, MessageButtons::kContinue);
    return false;
  }
  item.clear();
  if (!chosen->temporaryFile.empty()) {
    std::vector<uint8_t> descriptor;
    platform::FileError error = platform::FileError::None;
    const bool read = readTransferred(chosen->temporaryFile, descriptor, error);
    // Deleted whether or not it could be read, so no later refusal or cancel leaves it behind.
    platform::deleteFile(chosen->temporaryFile);
    const auto data = dialogs::inlinePictureOf(descriptor);
    if (!read || data.empty()) {
      designerMessage(s.rt, read ? 30 : dosErrorOf(error), MessageButtons::kCancel);
      return false;
    }
    // Height comes before width: the bytes 32 00 64 00 (hex) mean 50 lines of 100 pixels.
    heightPixels = loadLE<uint16_t>(&data[0]);
    widthPixels = loadLE<uint16_t>(&data[2]);
    item.assign(kInlineHeaderBytes, 0);
    item.insert(item.end(), descriptor.begin(), descriptor.end());
    item[1] = uint8_t(cards::ItemFlag::kEmbedded | labelFlags);
  } else {
    // The corners may have been chosen in either order, so they are normalised before measuring.
    // Both ends belong to the picture, hence the + 1: columns 10 to 19 are 10 wide.
    const dialogs::PictureRect r = dialogs::PictureRect{chosen->x1, chosen->y1, chosen->x2, chosen->y2}.normalised();
    const std::vector<uint8_t> descriptor = dialogs::referenceDescriptor({r, chosen->pictureFile});
    widthPixels = r.lastColumn - r.firstColumn + 1;
    heightPixels = r.lastLine - r.firstLine + 1;
    item.assign(kReferenceHeaderBytes, 0);
    item.insert(item.end(), descriptor.begin(), descriptor.end());
    // Without kEmbedded, unlike the branch above, because the item holds only the reference.
    item[1] = labelFlags;
  }
  item[0] = uint8_t(cards::BackgroundKind::Picture);
  storeLE<uint16_t>(&item[2], uint16_t(item.size()));
  // Checked before placing, so the user is not asked to position a picture that cannot be kept.
  if (!s.work.hasRoomFor(item.size())) {
    designerMessage(s.rt, kMessageNoRoom, MessageButtons::kCancel);
    return false;
  }
  // Placed by moving only: its size is the picture's.
  const driver::PixelRect start{kOriginColumn * 8, kOriginRow * 8, kOriginColumn * 8 + widthPixels - 1,
                                kOriginRow * 8 + heightPixels - 1};
  MarkedArea placed;
  drawDesign(s);
  if (!markArea(s.rt, MarkMode::kPositionOnly | MarkMode::kPixels | MarkMode::kStartGiven, start, 0, 0, placed))
    return false;
  // The position is in pixels, not in cells as for background text, and stays zero until the
  // placing is accepted.
  storeLE<uint16_t>(&item[4], uint16_t(placed.xPixels));
  storeLE<uint16_t>(&item[6], uint16_t(placed.yPixels));
  return true;
}

}  // namespace tv::designer
