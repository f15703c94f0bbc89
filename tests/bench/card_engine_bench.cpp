// The card engine's hot paths: drawing a full card, and one keystroke in a
// wrapped text list.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "cards/card_display.h"
#include "cards/field_editor.h"
#include "cards/field_editor_model.h"
#include "driver/presenter.h"
#include "driver/screen.h"
#include "platform/arena.h"

namespace {

using namespace tv;
using namespace tv::cards;

// Lays the forty objects out in four columns and ten rows. The kind follows i % 5 and the column i
// % 4, so each column holds a mix of kinds.
std::vector<uint8_t> fortyObjectCard() {
  CardBuilder b("Forty");
  b.at(0, 1).size(80, 24).flags(CardFlag::kPutInBox);
  for (int i = 0; i < 40; ++i) {
    // For i = 39 this gives column 2 + 3 * 19 = 59 and row 1 + 9 * 2 = 19, so a 16-wide object
    // still fits the 80 by 24 card. Rows are two apart because the buttons are two high.
    const int column = 2 + (i % 4) * 19, row = 1 + (i / 4) * 2;
    switch (i % 5) {
      case 0: b.text("Text " + std::to_string(i), 16).at(column, row).size(16, 1).initialText("some words here"); break;
      case 1:
        b.object(ObjectKind::DecimalNumber, "Num " + std::to_string(i))
            .at(column, row)
            .size(16, 1)
            .numberFormat(NumberFormat::kCommas | NumberFormat::kDollarSign);
        break;
      case 2: b.checkBoxes("Boxes " + std::to_string(i), 3, true).at(column, row).size(4, 1).grid(3, 3, 1, 0); break;
      case 3:
        b.button("Button " + std::to_string(i)).at(column, row).size(12, 2).display(DisplayFlag::kBuiltinLabels);
        break;
      default:
        b.object(ObjectKind::LongNumber, "Int " + std::to_string(i))
            .at(column, row)
            .size(16, 1)
            .display(DisplayFlag::kBox);
        break;
    }
  }
  return buildOrDie(b);
}

// Card and screen are made once outside the timed loop, so from the second round on the card is
// drawn over its own earlier image.
void BM_DrawCardOfFortyObjects(benchmark::State& state) {
  std::vector<uint8_t> bytes = fortyObjectCard();
  Card card = cardView(bytes);
  driver::Screen screen;
  for (auto _ : state) {
    drawCardOn(screen, card);
    // Makes the compiler treat the drawn memory as read, so the drawing is not optimised away.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawCardOfFortyObjects);

// 20 full lines of width 30, soft-wrapped: a character typed into the first
// pushes a word down through every line.
std::vector<uint8_t> wrappedList(int width, int lines) {
  // Room for two lines more than the text. With 30 and 20 that is 31 * 22 = 682 bytes, of which 19
  // * 31 + 10 = 599 are filled and the rest stay zero. The line text is fixed at 30 characters, so
  // width must be at least 30.
  std::vector<uint8_t> room(size_t(width + 1) * size_t(lines + 2), 0);
  size_t at = 0;
  for (int l = 0; l < lines; ++l) {
    const std::string line = l + 1 < lines ? "alpha beta gamma delta epsilo " : "alpha beta";
    for (char c : line) room[at++] = uint8_t(c);
    if (l + 1 < lines) room[at++] = kCharCr;
  }
  return room;
}

void BM_TypeIntoTwentyLineListModel(benchmark::State& state) {
  const std::vector<uint8_t> start = wrappedList(30, 20);
  std::vector<uint8_t> room = start;
  for (auto _ : state) {
    // Restores the text so typed characters cannot build up between rounds; the copy is part of
    // the measured time.
    room = start;
    TextEditModel m(room, 30, 22);
    m.insertMode = true;
    m.type('x');
    benchmark::DoNotOptimize(m.lineCount());
  }
}
BENCHMARK(BM_TypeIntoTwentyLineListModel);

// The same keystroke through the editor, with its redrawing of the rows.
void BM_TypeIntoTwentyLineListEditor(benchmark::State& state) {
  const std::vector<uint8_t> start = wrappedList(30, 20);
  std::vector<uint8_t> room = start;
  std::array<uint8_t, ListHeader::kSize> header{};
  driver::QueuePresenter input;
  platform::Arena arena(1 << 20);
  driver::Screen screen({}, &arena);
  screen.setPresenter(&input);
  const driver::KeyCode keys[] = {driver::kKeyEsc, 0};
  screen.installKeyList(keys);
  for (auto _ : state) {
    room = start;
    header.fill(0);
    ListHeader h(header.data(), header.size());
    h.lineCount() = 20;
    h.dataLength() = 1;
    EditorField f;
    // Spans 20 by 30 counted inclusively, matching the list's lines and width.
    f.rect = {2, 2, 21, 31};
    f.lineLimit = 22;
    f.items = room;
    f.header = h;
    // The keys are queued before editField is called, since nothing feeds input while it runs.
    input.pushKey(driver::kKeyIns);
    input.pushKey(driver::keyForCharacter('x'));
    input.pushKey(driver::kKeyEsc);
    benchmark::DoNotOptimize(editField(screen, &arena, f));
  }
}
BENCHMARK(BM_TypeIntoTwentyLineListEditor);

}  // namespace
