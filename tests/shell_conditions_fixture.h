#pragma once
// A main data area laid out as the shell's, with a few variables of every
// type behind the shell's own, for evaluating condition and expression
// records. Records and the area are copied into buffers of exactly their
// size, so that a read past either is caught by the address sanitizer.
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "data/condition_builder.h"
#include "data/shell_variables.h"
#include "platform/bytes.h"
#include "shell/conditions.h"

namespace tv::shell::conditions_test {

using namespace data;

using build::Bytes;

// Test variables behind the shell's.
constexpr uint16_t kDoubleAt = 2000;
constexpr uint16_t kSecondDoubleAt = 2008;
constexpr uint16_t kBoxesAt = 2016;      // Check Boxes of 12 boxes: 2 bytes
constexpr uint16_t kTextAt = 2024;       // text 80: 81 bytes
constexpr uint16_t kShortTextAt = 2112;  // text 10
constexpr uint16_t kInt16At = 2124;
constexpr uint16_t kInt32At = 2128;
constexpr uint16_t kIndexAt = 2132;
constexpr uint16_t kNumberListAt = 2200;  // 16-bit items, capacity 6
constexpr uint16_t kTextListAt = 2300;    // width 20, capacity 4
constexpr uint16_t kCardAt = 3000;
constexpr uint16_t kOtherCardAt = 3100;

inline build::Var doubleVarAt(uint16_t at) { return build::doubleVar(at); }
inline build::Var boxesVar() { return build::choiceSetVar(kBoxesAt, 12); }
inline build::Var textVarAt(uint16_t at, uint8_t n) { return build::textVar(at, n); }
inline build::Var numberListVar() { return {kTypeInt16, 2, kNumberListAt, 0}; }
inline build::Var textListVar() { return {kTypeText, 20, kTextListAt, 0}; }

class MainArea {
 public:
  static constexpr size_t kBytes = 4096;

  MainArea() : bytes_(new uint8_t[kBytes]()) {}

  std::span<uint8_t> span() const { return {bytes_.get(), kBytes}; }
  uint8_t* at(size_t offset) const { return bytes_.get() + offset; }
  ShellVariablesView vars() const { return ShellVariablesView(span()); }
  DataAreas areas() const { return DataAreas{span(), span(), nullptr}; }

  void setEvent(uint16_t offset, uint8_t kind, uint16_t value, std::string_view cardName = {}) const {
    std::memset(at(offset), 0, kEventBytes);
    cards::EventRecord e(at(offset), kEventBytes);
    e.eventKind() = kind;
    e.eventValue() = value;
    if (!cardName.empty()) std::memcpy(e.cardName().data(), cardName.data(), std::min<size_t>(cardName.size(), 16));
  }
  void setMenuEvent(uint8_t menu, uint8_t item) const { setEvent(kCurrentEvent, 2, uint16_t(menu << 8 | item)); }
  void setText(uint16_t offset, std::string_view text) const {
    std::memcpy(at(offset), text.data(), text.size());
    at(offset)[text.size()] = 0;
  }
  // A card's header and name (only the name is read by event literals).
  void placeCard(uint16_t offset, std::string_view name) const {
    std::memset(at(offset), 0, 32);
    std::memcpy(at(offset + 16), name.data(), std::min<size_t>(name.size(), 16));
  }
  void setDouble(uint16_t offset, double v) const { storeLE<double>(at(offset), v); }
  double getDouble(uint16_t offset) const { return loadLE<double>(at(offset)); }

  std::optional<bool> evaluate(const Bytes& record) const {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[record.size()]);
    if (!record.empty()) std::memcpy(exact.get(), record.data(), record.size());
    return evaluateConditionList({exact.get(), record.size()}, areas());
  }
  bool holds(const Bytes& record) const { return evaluate(record).value_or(false); }

  bool run(const build::Assignment& a) const {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[a.record.size()]);
    if (!a.record.empty()) std::memcpy(exact.get(), a.record.data(), a.record.size());
    return assignExpression({exact.get(), a.record.size()}, a.target, areas());
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace tv::shell::conditions_test
