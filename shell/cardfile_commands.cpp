#include "shell/cardfile_commands.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "cards/card_fill.h"
#include "cards/card_record.h"
#include "data/program_cards.h"
#include "dialogs/file_chooser.h"
#include "driver/glyphs.h"
#include "driver/screen.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "shell/browse.h"
#include "shell/cardfile_commands_dialogs.h"
#include "shell/cardfile_open.h"
#include "shell/commands_shared.h"
#include "shell/shell.h"
#include "shell/undo_commands.h"
#include "shell/window_title.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"
#include "store/protection.h"
#include "store/services.h"

namespace tv::shell {

namespace build = data::build;
using data::CompareOp;

using build::shellVar;
using data::ProgramCard::kDuplicateCard;

CardfileCommandHooks& cardfileCommandHooks(runtime::Runtime& rt) { return rt.state<CardfileCommandHooks>(); }

namespace {

// The user's cardfile while one is open (the commands that work on it are
// greyed otherwise, but a Ctrl key could still name them).
store::CardfileHandle* userCardfile(runtime::Runtime& rt) {
  store::CardfileHandle* h = store::cardfileHandle(rt, browseState(rt).userHandle);
  return h && h->isOpen() ? h : nullptr;
}

bool cardfileOpen(runtime::Runtime& rt) { return holds(rt, choiceIs("CardfileState", 2)); }

std::optional<std::string> chooseSaveName(runtime::Runtime& rt, const std::string& suggested) {
  if (const auto& hook = cardfileCommandHooks(rt).chooseSaveName) return hook(rt, suggested);
  dialogs::ChooserResult r =
      dialogs::chooseFileToSaveLending(rt, suggested, dialogs::kRetrieveWorkParagraphs, dialogs::kCardfileTag);
  if (r.outcome != dialogs::ChooserOutcome::Chosen) return std::nullopt;
  return r.path;
}

// The "No Yes Cancel" buttons, as event literals.
build::Operand noYesCancelButton(runtime::Runtime& rt, uint16_t offset) {
  ensureBrowseCards(rt);
  return build::objectEvent(offset, kBrowseCardsSlot,
                            uint16_t(browseState(rt).cardOffset[int(BrowseCard::NoYesCancel)]));
}

// "Would you like to make a CardFile using the same card ...": the answer
// into SameDesignEvent, which holds "No" when the question is asked.
void askSameDesign(runtime::Runtime& rt) {
  DialogWindow window(rt, 7, 15, 16, 60, false, DialogRows::kMovedByCentreOffset);
  if (!window.open()) {
    assignRecord(rt, build::assign(shellVar("SameDesignEvent"), build::emptyEvent()));  // as Cancel
    return;
  }
  if (driver::Screen* screen = rt.display())
    screen->drawTextBlock({window.top() + 2, window.left() + 5, window.top() + 8, window.left() + 42},
                          "Would you like to make a CardFile\rusing the same card as your current\rCardFile?");
  fillProgramCard(rt, BrowseCard::NoYesCancel, window.top() + 2, window.left() + 5, data::kSameDesignEvent);
  window.close();
}

bool replaceEventIs(runtime::Runtime& rt, uint16_t buttonOffset) {
  return holds(rt, build::compare(build::eventOf(shellVar("ReplaceEvent")), CompareOp::Equal,
                                  build::objectEvent(buttonOffset, kCardfileCommandsCardSlot, 0)));
}

// Makes ChosenName with `create` (mode 4 first: only a name that is free),
// asking with the "Duplicate Card" while the name is taken: "Rename the
// CardFile" asks for another name, "Replace the CardFile" creates with mode
// 3 over the old file, anything else gives up with 2. Returns the last
// result: an OpenResult byte, or the copy's result byte with OpenResult's
// kExists and kNotFound as above.
using Create = std::function<uint8_t(uint16_t mode, const std::string& name)>;
uint8_t createAskingWhileTaken(runtime::Runtime& rt, const Create& create) {
  constexpr uint8_t kTaken = store::resultByte(store::OpenResult::kExists);
  uint8_t result = create(store::OpenMode::kCreateNew, textOf(shellVars(rt).chosenName()));
  while (result == kTaken) {
    assignRecord(rt, build::assign(shellVar("ReplaceEvent"), build::emptyEvent()));
    const cards::DialogCard question(rt, data::programCard(kDuplicateCard), kCardfileCommandsCardSlot);
    {
      DialogWindow window(rt, 12 - 6, 12, 12 + 7, 64, true);
      soundAttention(rt);
      if (window.open()) fillInDialog(rt, question, window.top(), window.left(), 0, data::kReplaceEvent);
    }
    if (question.ok() && replaceEventIs(rt, kRenameButtonOffset)) {
      const std::optional<std::string> chosen = chooseSaveName(rt, textOf(shellVars(rt).chosenName()));
      const std::optional<std::string> name = chosen ? newCardfileName(*chosen) : std::nullopt;
      if (!name) continue;  // no new name: the question again
      const std::string spelt = existingCardfileSpelling(*name);
      setText(rt, "ChosenName", spelt);
      result = create(store::OpenMode::kCreateNew, spelt);
    } else if (question.ok() && replaceEventIs(rt, kReplaceButtonOffset)) {
      result = create(store::OpenMode::kCreateReplace, textOf(shellVars(rt).chosenName()));
    } else {
      result = store::resultByte(store::OpenResult::kNotFound);
    }
  }
  return result;
}

// A create that failed shows no message, only the tone; the title (standard
// error when headless) says which name and why.
void noteCreateFailure(runtime::Runtime& rt, store::OpenResult result) {
  soundAttention(rt);
  const std::string name = textOf(shellVars(rt).chosenName());
  if (name.empty()) return;
  // The open cardfile is never replaced under itself (its lock refuses it).
  const store::CardfileHandle* open = userCardfile(rt);
  const bool isOpen = open && open->isOpen() && platform::sameFile(name, open->cardfileName);
  noteFailure(
      rt, name + ": not made: " + (isOpen ? std::string("it is the open cardfile") : createFailureCause(name, result)));
}

// The cardfile just made becomes the user's cardfile.
void openMade(runtime::Runtime& rt) {
  copyText(rt, "CardfileName", "ChosenName");
  OpenNamedCardfile(rt);
  setChoice(rt, "LinkState", 1);
}

// "Yes": a new empty cardfile with the open cardfile's design.
void copyOpenDesign(runtime::Runtime& rt, store::CardfileHandle& open) {
  store::CardfileHandle made;
  const Create copy = [&](uint16_t mode, const std::string& name) -> uint8_t {
    // The copy replaces whatever has the name: a taken name is asked about
    // first, as for a designed cardfile.
    if (mode == store::OpenMode::kCreateNew && platform::fileExists(name))
      return store::resultByte(store::OpenResult::kExists);
    // The copy's result as a create's, for the cause of a failure.
    switch (store::copyDesignToNewCardfile(open, made, name)) {
      case store::CompactResult::kDone: return store::resultByte(store::OpenResult::kSuccess);
      case store::CompactResult::kDiskFull: return store::resultByte(store::OpenResult::kDiskFull);
      default: return store::resultByte(store::OpenResult::kOther);
    }
  };
  const uint8_t result = createAskingWhileTaken(rt, copy);
  const bool cancelled = result == store::resultByte(store::OpenResult::kNotFound);
  const bool done = result == store::resultByte(store::OpenResult::kSuccess);
  shellVars(rt).copyResult() = store::resultByte(done ? store::CompactResult::kDone : store::CompactResult::kFailed);
  if (!holds(rt, choiceIs("CopyResult", store::resultByte(store::CompactResult::kDone)))) {
    // As a failed create: the tone alone (not after the user's own Cancel).
    if (!cancelled) noteCreateFailure(rt, store::OpenResult{result});
    return;
  }
  // The copy is whole on disk already; the open that follows reports
  // whatever is wrong with it.
  store::closeUnchecked(made);
  openMade(rt);
}

bool isCardfileExtension(std::string_view ext) {
  return ext.size() == 3 && std::equal(ext.begin(), ext.end(), "TYF",
                                       [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::optional<std::string> newCardfileName(std::string_view chosenPath) {
  const size_t slash = chosenPath.find_last_of('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view last = chosenPath.substr(start);
  if (last.empty()) return std::nullopt;
  std::string name(chosenPath);
  const size_t dot = last.find_last_of('.');
  // A leading full stop names a hidden file; it is no extension. The
  // cardfile extension in any case stays as typed.
  const bool hasExtension = dot != std::string_view::npos && dot > 0;
  if (!hasExtension || !isCardfileExtension(last.substr(dot + 1))) {
    if (hasExtension) name.resize(start + dot);
    name += ".TYF";
  }
  if (name.size() > data::kNameChars) return std::nullopt;
  return name;
}

std::string existingCardfileSpelling(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string_view last = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = last.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0 || !isCardfileExtension(last.substr(dot + 1))) return path;
  std::string found;
  platform::forEachEntry(folder, [&](std::string_view name, platform::EntryKind kind) {
    const bool sameFile = kind == platform::EntryKind::File && name.size() == last.size() &&
                          name.substr(0, dot + 1) == last.substr(0, dot + 1) &&
                          isCardfileExtension(name.substr(dot + 1));
    if (!sameFile) return true;
    found = std::string(name);
    return name != last;  // the name as given wins when it is there
  });
  if (found.empty()) return path;
  return path.substr(0, path.size() - last.size()) + found;
}

uint32_t cardfileSizeBytes(const store::CardfileHandle& handle) {
  if (!handle.isOpen()) return 0;
  return uint32_t(std::min<uint64_t>(store::reportedFileBytes(handle.header()), std::numeric_limits<uint32_t>::max()));
}

void newCardfile(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicNewCardfile);
  setText(rt, "ChosenName", "");
  const std::optional<std::string> chosen = chooseSaveName(rt, "");
  setChoice(rt, "ChooserResult", chosen ? 1 : 2);
  if (!holds(rt, choiceIs("ChooserResult", 1))) return;
  const std::optional<std::string> name = newCardfileName(*chosen);
  if (!name) {
    soundAttention(rt);  // a name CardfileName cannot hold
    return;
  }
  setText(rt, "ChosenName", existingCardfileSpelling(*name));

  assignRecord(rt, build::assign(shellVar("SameDesignEvent"), noYesCancelButton(rt, kFirstButtonOffset)));
  store::CardfileHandle* open = userCardfile(rt);
  if (cardfileOpen(rt) && open) askSameDesign(rt);
  const auto answerIs = [&](uint16_t button) {
    return holds(rt, build::compare(build::eventOf(shellVar("SameDesignEvent")), CompareOp::Equal,
                                    noYesCancelButton(rt, button)));
  };
  if (answerIs(kFirstButtonOffset)) {
    const auto& design = cardfileCommandHooks(rt).designNewCard;
    setChoice(rt, "DesignResult", design ? design(rt) : kDesignNotMade);
    if (!holds(rt, choiceIs("DesignResult", kDesignFinished))) ShowCurrentCard(rt);
  } else if (answerIs(kSecondButtonOffset)) {
    copyOpenDesign(rt, *open);
    setChoice(rt, "DesignResult", kDesignNotMade);
  } else {
    setChoice(rt, "DesignResult", kDesignNotMade);
  }
  if (holds(rt, choiceIs("DesignResult", kDesignFinished))) createDesignedCardfile(rt);
}

void createDesignedCardfile(runtime::Runtime& rt) {
  CloseCurrentCardfile(rt);  // the new cardfile is made in the user's handle
  const platform::ArenaRef design = cardfileCommandHooks(rt).newCard;
  const uint32_t handle = browseState(rt).userHandle;
  const Create create = [&](uint16_t mode, const std::string& name) -> uint8_t {
    if (design == platform::kNoRef) return store::resultByte(store::OpenResult::kOther);
    setText(rt, "ChosenName", name);
    // A name the service refuses outright leaves no result of its own.
    // The result is the OpenResult variable's: kOther when the service
    // refused the name.
    shellVars(rt).openResult() = store::resultByte(store::OpenResult::kOther);
    static_cast<void>(
        store::service::openCardfile(rt, handle, mode, data::kChosenName, mainRef(rt, design), data::kOpenResult));
    return shellVars(rt).openResult();
  };
  shellVars(rt).openResult() = createAskingWhileTaken(rt, create);
  if (!holds(rt, choiceIs("OpenResult", store::resultByte(store::OpenResult::kSuccess)))) {
    noteCreateFailure(rt, store::OpenResult{uint8_t(shellVars(rt).openResult())});
    return;
  }
  store::service::closeCardfile(rt, browseState(rt).userHandle);
  openMade(rt);
}

void changeCardfileDesign(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicChangeDesign);
  store::CardfileHandle* open = userCardfile(rt);
  if (const auto& change = cardfileCommandHooks(rt).changeDesign; change && open) {
    if (change(rt, *open, textOf(shellVars(rt).cardfileName())) == kDesignFinished) {
      endUndoHistory(rt, "the CardFile's design was changed");
      // A search card made from the old design does not fit the new one,
      // and the new card may have another size: it is placed again.
      endCurrentSearch(rt);
      if (!PlaceCard(rt)) return;
    }
  }
  ShowCurrentCard(rt);
}

void cardfileProtection(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicProtection);
  if (store::CardfileHandle* open = userCardfile(rt)) {
    uint8_t result = 0;
    store::cardfileProtection(rt, *open, result);
  }
  ShowCurrentCard(rt);
}

void compactCardfile(runtime::Runtime& rt) {
  // The loop shows the card again. A disk without room says so; the
  // cardfile is as it was, and Try Again compacts again.
  store::CardfileHandle* open = userCardfile(rt);
  if (!open) return;
  for (;;) {
    const store::CompactResult result = store::compactCardfile(*open, textOf(shellVars(rt).cardfileName()));
    if (result == store::CompactResult::kDone) {
      // The deleted cards' records are gone, and the cards lie elsewhere.
      endUndoHistory(rt, "the CardFile was compacted");
      setTitleNotice(rt, "CardFile compacted");
    }
    if (result != store::CompactResult::kDiskFull ||
        runtime::showError(rt, runtime::ErrorMessage::kDiskFull,
                           runtime::kErrorBoxTryAgainBit | runtime::kErrorBoxCancelBit) != 0)
      return;
  }
}

void showCardfileInfo(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicShowInfo);
  store::CardfileHandle* open = userCardfile(rt);
  if (!open) return;
  store::service::getCardCounts(rt, browseState(rt).userHandle, data::kCardCount, data::kCardNumber);
  uint8_t status = store::ProtectStatus::kUnprotected;
  store::getProtectStatus(*open, status);
  data::ShellVariablesView v = shellVars(rt);
  v.protectStatus() = status;

  const cards::DialogCard info(rt, data::programCard(data::ProgramCard::kShowInfoCard), kCardfileCommandsCardSlot);
  if (!info.ok()) return;
  const cards::Card card = info.card();
  const auto putText = [&](std::string_view object, std::string_view text) {
    const auto o = card.findObject(object);
    if (!o) return;
    const std::span<uint8_t> value = card.valueOf(*o);
    std::fill(value.begin(), value.end(), uint8_t(0));
    if (!value.empty()) std::copy_n(text.begin(), std::min(text.size(), value.size() - 1), value.begin());
  };
  const auto putNumber = [&](std::string_view object, uint64_t n) {
    const auto o = card.findObject(object);
    if (!o) return;
    const std::span<uint8_t> value = card.valueOf(*o);
    if (value.size() >= 4)
      storeLE<int32_t>(value.data(), int32_t(std::min<uint64_t>(n, std::numeric_limits<int32_t>::max())));
  };
  putText("File Name", driver::cp437ForScreen(textOf(v.cardfileName())));
  putText("Protect Status", store::protectStatusText(v.protectStatus()));
  putNumber("Total Cards", uint32_t(v.cardCount()));
  putNumber("Current Card", uint32_t(v.cardNumber()));
  putNumber("Total Images", open->pictureCount());
  putNumber("File Size", cardfileSizeBytes(*open));
  putNumber("Unused Amount", open->header().unusedBytes());

  DialogWindow window(rt, 13 - 9, 7, 13 + 9, 72);
  if (!window.open()) return;
  const platform::ArenaBlock event =
      platform::ArenaBlock::allocate(rt.arena(), platform::paragraphsFor(data::kEventBytes));
  if (!event) return;
  const uint32_t eventRef = mainRef(rt, event.get());
  for (;;) {
    fillInDialog(rt, info, window.top() + 2, window.left() + 2, cards::kPresentViewOnly, eventRef);
    const cards::EventRecord e(event.data(), data::kEventBytes);
    // Menu choices and other keys do not leave the facts; " Continue", Esc
    // and the window being closed do.
    if (e.eventKind() != cards::EventKind::kMenu && e.eventKind() != cards::EventKind::kEndingKey) break;
  }
}

void newCardfile(Shell& shell) { newCardfile(shell.runtime()); }
void changeCardfileDesign(Shell& shell) { changeCardfileDesign(shell.runtime()); }
void cardfileProtection(Shell& shell) { cardfileProtection(shell.runtime()); }
void compactCardfile(Shell& shell) { compactCardfile(shell.runtime()); }
void printCard(Shell& shell) { printCard(shell.runtime()); }
void printCardfile(Shell& shell) { printCardfile(shell.runtime()); }
void showCardfileInfo(Shell& shell) { showCardfileInfo(shell.runtime()); }

}  // namespace tv::shell
