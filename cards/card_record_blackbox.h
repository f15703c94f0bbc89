#pragma once
// The program's BlackBox routines. A BlackBox record's entry reference is a
// routine number looked up here; no address is ever taken from card data.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "cards/card_record.h"

namespace tv::cards {

// A routine runs with the card in place and its values current; `record` is
// the BlackBox record that named it (its parameters name the objects it
// works on). It returns false when it could not do its work.
using BlackBoxRoutine = std::function<bool(const Card& card, const BlackBoxRecord& record)>;

// Numbers of the program's own routines, as stored in its cards.
namespace BlackBoxRoutineNumber {
constexpr uint32_t kSortMoveToSortList = 1;      // "Sort Card": card vars -> sort items
constexpr uint32_t kSortRemoveFromSortList = 2;  // "Sort Card": drop a sort item
}  // namespace BlackBoxRoutineNumber

class BlackBoxRegistry {
 public:
  // Replaces any routine registered under the same number.
  void add(uint32_t number, std::string name, BlackBoxRoutine routine);
  // Null when no routine has that number.
  const BlackBoxRoutine* find(uint32_t number) const;
  std::string_view nameOf(uint32_t number) const;
  // Runs the routine the record names; false when there is none or it fails.
  bool run(const Card& card, const BlackBoxRecord& record) const;

 private:
  struct Entry {
    std::string name;
    BlackBoxRoutine routine;
  };
  std::map<uint32_t, Entry> routines_;
};

}  // namespace tv::cards
