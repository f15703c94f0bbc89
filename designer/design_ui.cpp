#include "designer/design_ui.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cards/card_display.h"
#include "cards/card_fill.h"
#include "data/designer_cards.h"
#include "designer/messages.h"
#include "designer/working_card.h"
#include "driver/widgets.h"
#include "platform/arena.h"
#include "platform/bytes.h"
#include "runtime/runtime.h"

namespace tv::designer {

using namespace tv::cards;
namespace k = tv::driver;

namespace {

// The width passed on excludes the two rounded ends, so a 12-cell button is drawn with 10 cells
// for its label.
void drawButtons(k::Screen& s, const std::vector<PushButton>& buttons) {
  for (const PushButton& b : buttons) s.drawPushButton(b.row, b.column, b.widthCells - 2, b.label, false);
}

// Pixels become cells by dividing by 8, and a button is one row high. A 12-cell button at row 15,
// column 22 takes x 176 to 271 and y 120 to 127. Gives -1 where no button lies.
int buttonAt(const std::vector<PushButton>& buttons, int x, int y) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    const PushButton& b = buttons[i];
    if (y / 8 == b.row && x / 8 >= b.column && x / 8 < b.column + b.widthCells) return int(i);
  }
  return -1;
}

}  // namespace

std::optional<int> chooseButton(runtime::Runtime& rt, const std::vector<PushButton>& buttons, int start,
                                std::vector<k::KeyCode> leaveKeys, k::KeyCode* leftWith) {
  k::Screen* s = rt.display();
  if (!s || buttons.empty()) return std::nullopt;
  drawButtons(*s, buttons);
  s->showPointer();
  k::DialogLoop dialog;
  for (const PushButton& b : buttons) dialog.buttons.push_back({b.row, b.column, b.widthCells});
  dialog.arrows = k::DialogArrows::Nearest;
  dialog.leaveKeys = std::move(leaveKeys);
  dialog.pressKeepsFocus = true;
  const k::DialogEnd end = k::runDialog(*s, dialog, start);
  if (end.cancelled) return std::nullopt;
  if (end.key == k::kKeyEnter || end.key == k::kKeySpace || end.key == 0) return end.button;
  if (leftWith) *leftWith = end.key;
  return -end.button - 1;
}

std::optional<int> askQuestion(runtime::Runtime& rt, k::CellRect window, std::vector<std::string_view> lines,
                               int textRow, int textColumn, std::vector<PushButton> buttons, int start) {
  k::Screen* s = rt.display();
  if (!s) return std::nullopt;
  const int off = dialogOffset(s->metrics().rows);
  window.top += off, window.bottom += off;
  s->drawFramedBox(window);
  for (size_t i = 0; i < lines.size(); ++i) s->drawText(textRow + off + int(i), textColumn, lines[i]);
  // The buttons move with the window so that drawing and mouse hits agree; the vector is a copy,
  // so the caller's rows stay as they were.
  for (PushButton& b : buttons) b.row += off;
  return chooseButton(rt, buttons, start);
}

namespace {

// A row of buttons centred under a prompt, at `row`.
std::vector<PushButton> promptButtons(int row, const std::vector<std::string_view>& labels) {
  std::vector<PushButton> buttons;
  const int n = int(labels.size());
  const int width = n > 3 ? 11 : 12;
  const int gap = n > 3 ? 1 : 4;
  // 39 is the middle of the window's columns 7 to 71. Two buttons take 2 * 12 + 4 = 28 cells and
  // start at columns 25 and 41; five take 59 and start at 10.
  int column = 39 - (n * width + (n - 1) * gap) / 2;
  for (std::string_view l : labels) {
    // "Cancel" in a 12-cell button gets (10 - 6) / 2 = 2 blanks. The lower bound of 0 matters for
    // long labels, as a negative count would turn into a huge size_t.
    const int pad = std::max(0, (width - 2 - int(l.size())) / 2);
    buttons.push_back({row, column, width, std::string(size_t(pad), ' ') + std::string(l)});
    column += width + gap;
  }
  return buttons;
}

// The input line and its buttons: Enter in the line chooses the first
// button, Tab or Down goes to the buttons (Up or Tab back), a click on a
// button chooses it. None for Escape.
std::optional<int> inputWithButtons(runtime::Runtime& rt, int row, int column, int widthCells, std::string& text,
                                    size_t maxLength, const std::vector<PushButton>& buttons) {
  // Not tested for null here: both callers have done so.
  k::Screen* s = rt.display();
  for (;;) {
    drawButtons(*s, buttons);
    // The input line, in inverse so it reads as a field.
    s->setInverse(true);
    s->drawText(row, column, std::string(size_t(widthCells), ' '));
    s->setInverse(false);
    const k::KeyCode end = s->editLine(row, column, widthCells, text, maxLength);
    if (end == k::kKeyEsc || end == k::kKeyQuit) return std::nullopt;
    if (end == k::kKeyEnter) return 0;
    if (end != k::kKeyTab && end != k::kKeyDown && !k::isNonKeyAnswer(end)) continue;
    if (k::isNonKeyAnswer(end)) {
      // A click: on a button it chooses it, elsewhere it stays in the line.
      if (const int at = buttonAt(buttons, s->pointerX(), s->pointerY()); at >= 0) return at;
      continue;
    }
    const std::optional<int> chosen = chooseButton(rt, buttons, 0, {k::kKeyUp, k::kKeyTab, k::kKeyShiftTab});
    if (!chosen) return std::nullopt;
    // A negative answer means Up, Tab or Shift-Tab left the buttons, so the loop goes back to the
    // input line with the text kept.
    if (*chosen >= 0) return chosen;
  }
}

}  // namespace

std::optional<int> promptLine(runtime::Runtime& rt, std::string_view prompt, std::string& text, size_t maxLength,
                              const std::vector<std::string_view>& buttonLabels) {
  k::Screen* s = rt.display();
  if (!s) return std::nullopt;
  const int off = dialogOffset(s->metrics().rows);
  const k::CellRect window{7 + off, 7, 17 + off, 71};
  s->drawFramedBox(window);
  s->drawText(9 + off, 10, prompt);
  return inputWithButtons(rt, 12 + off, 10, 58, text, maxLength, promptButtons(15 + off, buttonLabels));
}

std::optional<int> promptNumber(runtime::Runtime& rt, std::string_view prompt, int current, int low, int high) {
  k::Screen* s = rt.display();
  if (!s) return std::nullopt;
  const int off = dialogOffset(s->metrics().rows);
  std::string text = std::to_string(current);
  for (;;) {
    const k::CellRect window{10 + off, 7, 17 + off, 71};
    s->drawFramedBox(window);
    s->drawText(12 + off, 10, prompt);
    // The field starts right behind the prompt. Six characters are enough for -32767.
    const std::optional<int> b = inputWithButtons(rt, 12 + off, 10 + int(prompt.size()), 6, text, 6,
                                                  promptButtons(15 + off, {"Continue", "Cancel"}));
    if (!b || *b == 1) return std::nullopt;
    char* stop = nullptr;
    const long v = std::strtol(text.c_str(), &stop, 10);
    // The number must reach the end of the text: "12a" stops at the a and is refused. Empty text
    // needs its own test, because there strtol also stops at a zero byte.
    const bool whole = !text.empty() && stop && *stop == 0;
    // The limits are ints, so a value between them also survives the narrowing from long.
    if (whole && v >= low && v <= high) return int(v);
    designerMessage(rt, 24, MessageButtons::kContinue,
                    {"The Maximun Value is: " + std::to_string(high), "The Minimum Value is: " + std::to_string(low)});
    text = std::to_string(current);
  }
}

std::optional<int> chooseObjectByName(runtime::Runtime& rt, const Card& card) {
  k::Screen* s = rt.display();
  if (!s || card.objectCount() == 0) return std::nullopt;
  std::vector<int> order(size_t(card.objectCount()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  auto lower = [](std::string_view n) {
    std::string l(n);
    for (char& c : l) c = char(std::tolower(uint8_t(c)));
    return l;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return lower(card.object(a).name()) < lower(card.object(b).name()); });
  std::vector<uint8_t> names(order.size() * kObjectNameSize, 0);
  for (size_t i = 0; i < order.size(); ++i) {
    const std::string_view n = card.object(order[i]).name();
    std::memcpy(names.data() + i * kObjectNameSize, n.data(), std::min(n.size(), kObjectNameSize - 1));
  }
  const int off = dialogOffset(s->metrics().rows);
  const k::CellRect window{5 + off, 24, 21 + off, 55};
  s->drawFramedBox(window);
  s->drawText(6 + off, 26, " Choose the desired object");
  k::ListBoxLayout list;
  list.area = {8 + off, 28, 16 + off, 49};
  list.names = names;
  list.nameStride = kObjectNameSize;
  list.count = int(order.size());
  list.clickChooses = true;
  k::ListBoxState state;
  const std::vector<PushButton> cancel = {{18 + off, 34, 12, "  Cancel"}};
  k::drawListBox(*s, list, state);
  drawButtons(*s, cancel);
  s->drawText(20 + off, 27, "Enter chooses. Tab: Cancel");
  for (;;) {
    s->showPointer();
    const k::ListBoxResult r = k::runListBox(*s, list, state);
    if (r.chosen) return order[size_t(r.index)];
    if (r.key == k::kKeyEsc || r.key == k::kKeyQuit) return std::nullopt;
    if (r.key == k::kMousePressOutside) {
      if (buttonAt(cancel, s->pointerX(), s->pointerY()) == 0) return std::nullopt;
      continue;
    }
    if (r.key == k::kKeyTab || r.key == k::kKeyShiftTab) {
      const std::optional<int> c = chooseButton(rt, cancel, 0, {k::kKeyTab, k::kKeyShiftTab, k::kKeyUp});
      if (!c || *c == 0) return std::nullopt;
    }
  }
}

bool presentDialog(runtime::Runtime& rt, const DialogCard& dialog) {
  if (!dialog.ok() || !rt.display()) return false;
  const Card c = dialog.card();
  c.row() = uint8_t(dialog.homeRow() + std::max(0, dialogOffset(rt.display()->metrics().rows)));
  std::array<uint8_t, kEventRecordSize> eventBytes{};
  EventRecord event(eventBytes.data(), eventBytes.size());
  presentCard(rt, &c, kNoCardfile, event, 0, 0x0800, 0x0801);
  return event.eventKind() == EventKind::kObject;
}

}  // namespace tv::designer
