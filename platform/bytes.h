#pragma once
// Little-endian byte records.
//
// Stored records (cards, cardfile headers, tables) are plain byte buffers.
// Code reaches their fields through typed views declared with TV_FIELD, so a
// field's offset is written once, beside its name, and nowhere else:
//
//   struct CardHeaderView : tv::ByteView {
//     using ByteView::ByteView;
//     static constexpr size_t kSize = 40;
//     TV_FIELD(uint16_t, totalSize, 0)
//   };
//   CardHeaderView h(bytes);  h.totalSize() = 211;  uint16_t n = h.totalSize();
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace tv {

template <typename T>
inline T loadLE(const uint8_t* p) {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (std::is_floating_point_v<T>) {
    // Doubles are stored as their IEEE bytes, little-endian like the host.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= U(U(p[i]) << (8 * i));
    return T(v);
  }
}

template <typename T>
inline void storeLE(uint8_t* p, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    std::memcpy(p, &value, sizeof value);
  } else {
    using U = std::make_unsigned_t<T>;
    U v = U(value);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = uint8_t(v >> (8 * i));
  }
}

// A reference to one little-endian field: reads convert, assignments store.
template <typename T>
class LeRef {
 public:
  explicit LeRef(uint8_t* p) : p_(p) {}
  operator T() const { return loadLE<T>(p_); }
  T get() const { return loadLE<T>(p_); }
  LeRef& operator=(T v) {
    storeLE<T>(p_, v);
    return *this;
  }
  LeRef& operator=(const LeRef& other) { return *this = other.get(); }

 private:
  uint8_t* p_;
};

// Base of typed views: a window onto bytes that the view does not own.
class ByteView {
 public:
  ByteView() = default;
  explicit ByteView(std::span<uint8_t> bytes) : bytes_(bytes) {}
  ByteView(uint8_t* data, size_t size) : bytes_(data, size) {}

  uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  std::span<uint8_t> bytes() const { return bytes_; }
  bool valid() const { return bytes_.data() != nullptr; }
  // True when [offset, offset + length) lies inside the view.
  bool holds(size_t offset, size_t length) const { return offset <= bytes_.size() && length <= bytes_.size() - offset; }

 protected:
  uint8_t* at(size_t offset) const { return bytes_.data() + offset; }

 private:
  std::span<uint8_t> bytes_;
};

}  // namespace tv

// Declares an accessor `name()` for a little-endian field of a ByteView.
#define TV_FIELD(Type, name, offset) \
  ::tv::LeRef<Type> name() const { return ::tv::LeRef<Type>(at(offset)); }
// Declares an accessor `name()` returning a span over a fixed byte array field.
#define TV_BYTES(name, offset, length) \
  std::span<uint8_t, length> name() const { return std::span<uint8_t, length>(at(offset), length); }
