#include "shell/shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cards/card_record.h"
#include "cards/services.h"
#include "data/condition_builder.h"
#include "data/program_cards.h"
#include "dialogs/help_viewer.h"
#include "dialogs/link_chooser.h"
#include "dialogs/pictures.h"
#include "dialogs/services.h"
#include "driver/font.h"
#include "driver/screen.h"
#include "platform/files.h"
#include "platform/settings_file.h"
#include "runtime/display_loader.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "shell/browse.h"
#include "shell/browse_keys.h"
#include "shell/cardfile_commands.h"
#include "shell/cardfile_open.h"
#include "shell/designer_hooks.h"
#include "shell/find_card.h"
#include "shell/find_card_search.h"
#include "shell/key_choices.h"
#include "shell/list_of_cards_window.h"
#include "shell/list_settings.h"
#include "shell/menu_help_topics.h"
#include "shell/preferences.h"
#include "shell/retrieve.h"
#include "shell/services.h"
#include "shell/sort_command.h"
#include "shell/undo_commands.h"
#include "shell/window_title.h"
#include "store/cardfile_handles.h"
#include "store/protection.h"
#include "store/services.h"

namespace tv::shell {

namespace {
// The key in window.conf: "off" after "Do not show this again".
constexpr std::string_view kWelcomeSetting = "welcome";
}  // namespace

namespace build = data::build;

using runtime::Flag;

namespace {

// The name with ".TYF" appended when its last path component has no
// extension (a leading full stop names a hidden file, not an extension).
std::string withCardfileExtension(std::string name) {
  size_t slash = name.find_last_of('/');
  std::string_view last = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
  if (last.find('.', 1) == std::string_view::npos) name += ".TYF";
  return name;
}

bool fitsNameVariable(const std::string& name) { return !name.empty() && name.size() <= data::kNameChars; }

}  // namespace

std::optional<data::ShellCommand> matchMenuCommand(const DataAreas& areas) {
  for (size_t i = 0; i < data::kMenuCommandCount; ++i) {
    const data::CommandCondition& row = data::commandConditions()[i];
    if (testCondition(row.record, areas)) return row.command;
  }
  return std::nullopt;
}

bool shellTestHolds(data::ShellTest test, const DataAreas& areas) {
  return testCondition(data::shellTestRecord(test), areas);
}

namespace {

// The name a command tail gives: up to a CR or NUL, blanks around it removed.
std::string givenName(std::string_view tail) {
  size_t start = tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  tail.remove_prefix(start);
  tail = tail.substr(0, tail.find('\r'));
  tail = tail.substr(0, tail.find('\0'));
  size_t end = tail.find_last_not_of(' ');
  if (end == std::string_view::npos) return {};
  return std::string(tail.substr(0, end + 1));
}

}  // namespace

std::string cardfileNameFromArgument(std::string_view tail) {
  const std::string given = givenName(tail);
  if (given.empty()) return {};
  std::string name = withCardfileExtension(given);
  if (given.size() <= data::kNameChars - 1 && fitsNameVariable(name)) return name;
  // Too long for CardfileName: the same file named from the current folder
  // may fit. A name is never cut: a shortened name could be another file.
  std::error_code ec;
  std::string relative = std::filesystem::proximate(given, ec).string();
  if (!ec && relative.size() <= data::kNameChars - 1) {
    name = withCardfileExtension(relative);
    if (fitsNameVariable(name)) return name;
  }
  return {};
}

Shell::Shell(runtime::Runtime& rt) : rt_(rt) {
  userHandle_ = store::registerCardfileHandle(rt_, &userCardfile_);
  optionHandle_ = store::registerCardfileHandle(rt_, &optionFile_);
}

Shell::~Shell() {
  store::unregisterCardfileHandle(rt_, userHandle_);
  store::unregisterCardfileHandle(rt_, optionHandle_);
}

platform::ArenaRef Shell::programCardBlock(std::string_view name) {
  const std::vector<uint8_t>& card = data::programCard(name);
  if (card.empty()) return platform::kNoRef;
  platform::ArenaRef block = rt_.arena().allocate(platform::paragraphsFor(card.size()));
  if (block != platform::kNoRef) std::memcpy(rt_.arena().ptr(block), card.data(), card.size());
  return block;
}

platform::ArenaRef Shell::arenaText(const std::string& text) {
  platform::ArenaRef block = rt_.arena().allocate(platform::paragraphsFor(text.size() + 1));
  if (block != platform::kNoRef) std::memcpy(rt_.arena().ptr(block), text.c_str(), text.size() + 1);
  return block;
}

namespace {

// The option file is written beside itself under this name and renamed
// over the old one, so a stop during the write leaves the old file whole.
std::string optionFileWorkName(const std::string& optionFile) {
  const std::filesystem::path p(optionFile);
  return (p.parent_path() / "~LO~1").string();
}

}  // namespace

PreferenceRecord Shell::preferences() {
  if (preferenceCard_ == platform::kNoRef) return {};
  cards::Card card = cards::cardInArena(rt_.arena(), preferenceCard_);
  std::span<uint8_t> values = card.bytes().subspan(card.valueOffset());
  if (values.size() < kPreferenceRecordBytes) return {};
  return PreferenceRecord(values.first(kPreferenceRecordBytes));
}

void Shell::readOptionFile() {
  vars().optionsResult() = 0;
  PreferenceRecord record = preferences();
  if (!record.valid() || rt_.optionFilePath.empty()) return;
  platform::ArenaRef name = arenaText(rt_.optionFilePath);
  if (name == platform::kNoRef) return;
  const bool opened =
      store::service::openCardfile(rt_, optionHandle_, store::OpenMode::kOpenMatching, rt_.plainRef(name),
                                   rt_.plainRef(preferenceCard_), data::kOptionsResult) == store::OpenResult::kSuccess;
  rt_.arena().free(name);
  if (!opened) return;  // any failure leaves the defaults, and says nothing
  const bool read = store::service::readCard(rt_, optionHandle_) == store::CardResult::kSuccess;
  // A record that does not hold together counts as a damaged file.
  if (!read || !record.isSound(menuBlock())) record.setDefaults();
  ClearKeyMarks(menuBlock(), kMenuCount);  // the defaults' marks are there already
  ApplyKeyMarks(menuBlock(), kMenuCount, record);
  preferenceOptions = record.options();
  store::service::closeCardfile(rt_, optionHandle_);
}

bool Shell::writeOptionFile() {
  PreferenceRecord record = preferences();
  if (!record.valid() || rt_.optionFilePath.empty()) return true;
  record.options() = preferenceOptions;
  if (!runtime::ensureOptionDirectory(rt_.optionFilePath)) return false;
  const std::string work = optionFileWorkName(rt_.optionFilePath);
  platform::ArenaRef name = arenaText(work);
  if (name == platform::kNoRef) return false;
  bool written = store::service::openCardfile(rt_, optionHandle_, store::OpenMode::kCreateReplace, rt_.plainRef(name),
                                              rt_.plainRef(preferenceCard_)) == store::OpenResult::kSuccess;
  rt_.arena().free(name);
  // A close that fails keeps the table file for a repair; a work file that
  // is thrown away needs no repair.
  const std::string workTable = written ? optionFile_.tableFileName : std::string();
  if (written) {
    written = store::service::insertCard(rt_, optionHandle_) == store::CardResult::kSuccess;
    written = store::service::closeCardfile(rt_, optionHandle_) && written;
  }
  written = written && platform::renameFile(work, rt_.optionFilePath) == platform::FileError::None;
  if (written) platform::flushFolderOf(rt_.optionFilePath);
  if (!written) {
    platform::deleteFile(work);
    if (!workTable.empty()) platform::deleteFile(workTable);
  }
  return written;
}

data::ShellVariablesView Shell::vars() {
  return data::ShellVariablesView(rt_.mainData(), runtime::Runtime::kMainDataBytes);
}

std::span<uint8_t> Shell::menuBlock() {
  std::span<uint8_t> block = vars().menuBlock();
  return block;
}

Shell::Record Shell::storeRecord(std::span<const uint8_t> bytes) {
  platform::Arena& arena = rt_.arena();
  if (recordBlock_ == platform::kNoRef || recordUsed_ + bytes.size() > arena.blockParagraphs(recordBlock_) * 16)
    return {};
  std::memcpy(arena.ptr(recordBlock_ + recordUsed_), bytes.data(), bytes.size());
  Record r{rt_.plainRef(recordBlock_ + recordUsed_), uint32_t(bytes.size())};
  recordUsed_ += uint32_t(bytes.size());
  return r;
}

std::span<uint8_t> Shell::commandCondition(size_t row) {
  if (row >= commandRecords_.size() || commandRecords_[row].ref == runtime::kNoArgRef) return {};
  const Record& r = commandRecords_[row];
  return {rt_.arena().ptr(rt_.resolve(r.ref)), r.length};
}

bool Shell::test(const Record& condition) {
  if (condition.ref == runtime::kNoArgRef) return false;
  return service::testCondition(rt_, condition.ref, condition.length);
}

bool Shell::assign(const Record& expression, const data::AssignTarget& target) {
  if (expression.ref == runtime::kNoArgRef) return false;
  return service::assign(rt_, expression.ref, expression.length, target);
}

bool Shell::holds(data::ShellTest t) { return test(testRecords_[size_t(t)]); }

void Shell::assignHelpTopic(uint16_t topic) {
  for (const HelpRecord& h : helpRecords_)
    if (h.topic == topic) assign(h.record, h.target);
}

void Shell::installRecords() {
  // The shell's tests and assignments live in one block beside its variables.
  size_t total = 0;
  for (const auto& c : data::commandConditions()) total += c.record.size();
  for (size_t t = 0; t < data::kShellTestCount; ++t) total += data::shellTestRecord(data::ShellTest(t)).size();
  for (const auto& a : data::startupAssignments()) total += a.record.size();
  std::vector<uint16_t> topics{uint16_t(kHelpTopicLoop)};
  for (const data::MenuCommand& m : data::menuCommands())
    if (m.helpTopic != 0 && std::find(topics.begin(), topics.end(), m.helpTopic) == topics.end())
      topics.push_back(m.helpTopic);
  for (uint16_t t : topics) total += data::helpTopicAssignment(t).record.size();
  total += 64;                            // the leaving event
  total += 16 + menuTopicTable().size();  // the help file's name and the menus' topics
  recordBlock_ = rt_.arena().allocate(platform::paragraphsFor(total));
  recordUsed_ = 0;
  for (size_t i = 0; i < data::kCommandCount; ++i)
    commandRecords_[i] = storeRecord(data::commandConditions()[i].record);
  for (size_t t = 0; t < data::kShellTestCount; ++t)
    testRecords_[t] = storeRecord(data::shellTestRecord(data::ShellTest(t)));
  startupRecords_.clear();
  for (const auto& a : data::startupAssignments()) startupRecords_.push_back({storeRecord(a.record), a.target});
  helpRecords_.clear();
  for (uint16_t t : topics) {
    data::ShellAssignment a = data::helpTopicAssignment(t);
    helpRecords_.push_back({t, storeRecord(a.record), a.target});
  }
  build::Assignment leave = build::assign(build::shellVar("CurrentEvent"), build::menuChoice(menus::kQuit, 2));
  leaveAssignment_ = storeRecord(leave.record);
  leaveTarget_ = leave.target;
}

void Shell::leaveOnQuit() { assign(leaveAssignment_, leaveTarget_); }

int Shell::run() {
  runtime::startRuntime(rt_, 0);
  if (!rt_.started()) return 0;
  startUp();
  mainLoop();
  leave();
  return 0;
}

void Shell::startUp() {
  driver::Screen* screen = rt_.display();
  // 2. The display's start-up calls.
  if (screen) {
    screen->resetDisplay(0xAA55, 0);
    screen->selectColourScheme(0);
  }
  // 3. The menu bar, from the main data area, where the menu update greys it.
  data::ShellVariablesView v = vars();
  std::fill(v.menuBarText().begin(), v.menuBarText().end(), 0);
  std::copy(kMenuBarText.begin(), kMenuBarText.end(), v.menuBarText().begin());
  std::vector<uint8_t> block = buildMenuBlock();
  std::fill(v.menuBlock().begin(), v.menuBlock().end(), 0);
  std::copy(block.begin(), block.end(), v.menuBlock().begin());
  if (screen) screen->installMenuBar(kMenuBarText, v.menuBlock().first(block.size()));
  installRecords();
  // The card engine asks the link chooser for a link's target.
  dialogs::installLinkChooser(rt_);
  // Pictures: drawn on cards, chosen for Picture objects, imported with designs.
  dialogs::installPictures(rt_);
  // 4. The help file with the menus' topics; the viewer reads the current
  // topic from HelpTopic (without the file there is no help).
  {
    const std::vector<uint8_t> table = menuTopicTable();
    const Record name = storeRecord(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(dialogs::kHelpFileName),
                                                             sizeof dialogs::kHelpFileName));
    const Record topics = storeRecord(table);
    dialogs::service::openHelpFile(rt_, name.ref, topics.ref, topics.length, data::kHelpTopic);
  }
  // 5. The work area: rows 2 to 24, and its pixels (clipped to the screen).
  {
    runtime::service::setWindow(rt_, 0, {2, 0}, {24, 79});
    workArea_ = rt_.windows.window;
    runtime::service::setPixelRect(rt_, 0, 0, 16, 639, 199);
    workPixels_ = rt_.windows.pixelRect;
  }
  // 6. The welcome screen.
  showWelcome();
  // 7. Variables and the option file.
  setUpVariables();
}

void Shell::showWelcome() {
  driver::Screen* screen = rt_.display();
  if (!screen || !rt_.showWelcome) return;
  // The user asked for it no more ("Do not show this again").
  if (platform::settingValue(platform::readSettingsText(userSettingsPath()), kWelcomeSetting) == "off") return;
  // The window: 19 rows from logical row 13 - 8, columns 14 to 66.
  const uint16_t windowSelector = runtime::selectorWord(13, 13, false);
  const runtime::CellPos windowTopLeft{-8, 14}, windowBottomRight{10, 66};
  runtime::service::setWindow(rt_, windowSelector, windowTopLeft, windowBottomRight);
  runtime::CellWindow w = rt_.windows.window;
  // Its own save area, so the screen under it is never saved into another's.
  bool saved = runtime::service::allocSaveArea(rt_, w.width(), w.height());
  runtime::service::pushFrame(rt_, {w.top, w.left}, {w.bottom, w.right});
  driver::CellRect rect{w.top, w.left, w.bottom, w.right};
  screen->selectWindowLook(0);
  // Without a save area of its own nothing is saved: never into another's.
  const platform::ArenaRef otherArea = rt_.windows.currentSaveArea;
  const uint32_t otherCells = rt_.windows.currentSaveAreaCells;
  if (!saved) runtime::setCurrentSaveArea(rt_, platform::kNoRef, 0);
  screen->saveAndDrawWindow(rect);
  if (!saved) runtime::setCurrentSaveArea(rt_, otherArea, otherCells);
  screen->drawTitle(" Welcome  ");

  // The title in its large font; where cells are shown as characters its
  // pixels would come out as box-line scraps, so it is written as text, and
  // the menu bar is opened with F10 there (a terminal sees no lone Alt).
  const bool cellsOnly = screen->presenter() && screen->presenter()->showsCellsOnly();
  if (cellsOnly) {
    screen->drawText(w.top + 3, w.left + (w.width() - 17) / 2, "T a l l y v a n e");
  } else {
    int font = screen->installFont(driver::helvNormal18FontData());
    if (font > 0 && screen->selectFont(font)) {
      screen->drawTextAtPixel(w.left * 8 + 26, w.top * 8 + 24, "       T a l l y v a n e  ");
    }
    screen->selectNormalFont();
  }

  struct Line {
    int row, left, right;
    std::string_view text;
  };
  const Line kLines[] = {
      {6, 15, 36, "\n\r         V1.01\r"},
      {9, 9, 45, cellsOnly ? "    Press F10 for menu selection\n\r\r" : "    Press Alt for menu selection\n\r\r"},
      {10, 10, 42, "   \n\r        Press F1 for Help\r"},
  };
  for (const Line& line : kLines) {
    runtime::service::setWindow(rt_, runtime::selectorWord(0, 0, true), {line.row, line.left}, {line.row, line.right});
    const runtime::CellWindow& t = rt_.windows.window;
    screen->drawTextBlock({t.top, t.left, t.bottom, t.right}, line.text);
  }

  // The "welcome card" with its " Continue" button, 13 rows into the window;
  // the event it ends with is ignored, except a closed window.
  if (!presentWelcomeCard(w)) {
    for (;;) {
      driver::KeyCode key = screen->waitKey();
      if (key == driver::kKeyEnter || key == driver::kKeyEsc) break;
      if (key == driver::kKeyQuit) {
        leaveOnQuit();
        break;
      }
    }
  }

  runtime::service::popFrame(rt_);
  runtime::service::setWindow(rt_, windowSelector, windowTopLeft, windowBottomRight);
  screen->selectWindowLook(0);
  // What lay under it could not be saved: the box is only cleared away.
  if (!saved || !screen->restoreWindow(rect)) screen->clearCells(rect);
  if (saved) runtime::service::freeTopBlock(rt_);
}

bool Shell::presentWelcomeCard(const runtime::CellWindow& w) {
  const std::vector<uint8_t>& card = data::programCard(data::ProgramCard::kWelcomeCard);
  if (card.empty() || !runtime::serviceImplemented(runtime::kServicePresentCard)) return false;
  // The card and the event it ends with, in a block of the shell's own.
  platform::Arena& arena = rt_.arena();
  platform::ArenaBlock owned =
      platform::ArenaBlock::allocate(arena, platform::paragraphsFor(card.size() + data::kEventBytes));
  if (!owned) return false;
  const platform::ArenaRef block = owned.get();
  std::memcpy(arena.ptr(block), card.data(), card.size());
  cards::Card view(arena.ptr(block), card.size());
  view.row() = uint8_t(w.top + 13);
  view.column() = 27;
  platform::ArenaRef event = block + uint32_t(card.size());
  cards::service::presentCard(rt_, rt_.plainRef(event), rt_.plainRef(block), {0, 0x0800, 0x0801}, runtime::kNoArgRef);
  cards::EventRecord e(arena.ptr(event), data::kEventBytes);
  bool quit = e.eventKind() == cards::EventKind::kKey && e.eventValue() == driver::kKeyQuit;
  // "Do not show this again", kept beside the option file (whose layout has
  // no room for it) for the next starts.
  const cards::Card shown(arena.ptr(block), card.size());
  if (const std::optional<cards::CardObject> notAgain = shown.findObject(data::ProgramCard::kWelcomeNotAgain);
      !quit && notAgain && cards::isBoxChecked(*notAgain, shown.valueOf(*notAgain), 1)) {
    const std::string path = userSettingsPath();
    if (!platform::writeSettingsText(path,
                                     platform::withSetting(platform::readSettingsText(path), kWelcomeSetting, "off")))
      std::fprintf(stderr, "tallyvane: the welcome choice could not be saved in %s\n", path.c_str());
  }
  owned.reset();
  if (quit) leaveOnQuit();
  return true;
}

void Shell::setUpVariables() {
  data::ShellVariablesView v = vars();
  // CardfileState, SearchState, LinkState := 1; the two arrow events.
  for (const auto& [record, target] : startupRecords_) assign(record, target);
  v.protectStatus() = 1;
  // No Ctrl-key marks; the Preference Card with its defaults (Ctrl+S and
  // Ctrl+K, only "Confirm all Deletions") and their marks, then the option
  // file over them.
  ClearKeyMarks(menuBlock(), kMenuCount);
  preferenceOptions = PreferenceOption::kDefaults;
  if (preferenceCard_ == platform::kNoRef) preferenceCard_ = programCardBlock(data::ProgramCard::kPreferenceCard);
  if (PreferenceRecord record = preferences(); record.valid()) {
    record.setDefaults();
    ApplyKeyMarks(menuBlock(), kMenuCount, record);
  }
  if (searchCard_ == platform::kNoRef) searchCard_ = programCardBlock(data::ProgramCard::kSearchCard);
  readOptionFile();
  // Browsing and the card commands work on the user's cardfile by its handle.
  attachBrowsing(rt_, userHandle_, &preferenceOptions);
  if (searchCard_ != platform::kNoRef) attachSearchCard(rt_, searchCard_);
  if (newCard_ == platform::kNoRef) newCard_ = programCardBlock(data::ProgramCard::kNewCard);
  attachDesigner(rt_, newCard_);

  // The command-line argument, from the program prefix.
  std::string tail;
  if (const platform::ArenaRef prefix = runtime::service::programPrefix(rt_); prefix != platform::kNoRef) {
    tail = runtime::CommandTail(rt_.arena().block(prefix)).text();
  }
  std::string name = cardfileNameFromArgument(tail);
  std::fill(v.chosenName().begin(), v.chosenName().end(), 0);
  std::copy(name.begin(), name.end(), v.chosenName().begin());
  // CardfileName := ChosenName, opened as Retrieve CardFile opens it.
  if (!name.empty()) {
    openCommandLineCardfile(rt_);
  } else if (tail.find_first_not_of(std::string_view(" \r\0", 3)) != std::string::npos) {
    // A name was given but no cardfile name can stand for it: it cannot be
    // opened, and the user is told so as for any other failed open.
    v.openResult() = store::resultByte(store::OpenResult::kOther);
    if (const std::string given = givenName(tail); !given.empty())
      noteFailure(rt_, given + ": the name is too long (a cardfile name has 79 characters at most)");
    showOpenFailure(rt_);
  }
}

bool Shell::leaveChosen() { return holds(data::ShellTest::LeaveChosen); }

MenuFacts Shell::menuFacts() {
  using data::ShellTest;
  MenuFacts f;
  f.noCardfileOpen = holds(ShellTest::NoCardfileOpen);
  if (f.noCardfileOpen) return f;
  // The protection summary of the open cardfile, then the tests on it.
  uint8_t status = store::ProtectStatus::kNotOpen;
  store::getProtectStatus(userCardfile_, status);
  if (status != store::ProtectStatus::kNotOpen) vars().protectStatus() = status;
  f.pastLastCard = holds(ShellTest::PastLastCard);
  f.beforeFirstCard = holds(ShellTest::BeforeFirstCard);
  f.noCards = holds(ShellTest::NoCards);
  f.noLinkBack = holds(ShellTest::NoLinkBack);
  f.noSearch = holds(ShellTest::NoSearch);
  f.viewOnly = holds(ShellTest::ViewOnly);
  f.mayAdd = holds(ShellTest::MayAdd);
  f.mayChange = holds(ShellTest::MayChange);
  const UndoHistory& history = undoHistory(rt_);
  f.nothingToUndo = !history.canUndo() && history.endedBecause().empty();
  f.nothingToRedo = !history.canRedo();
  return f;
}

void Shell::mainLoop() {
  while (!leaveChosen()) {
    ++passes_;
    updateMenu();
    updateWindowTitle(rt_);
    getNextEvent();
    dispatchEvent();
  }
}

void Shell::updateMenu() {
  updateMenuBlock(menuBlock(), menuFacts());
  if (driver::Screen* screen = rt_.display(); screen && screen->menuBarInstalled()) screen->drawMenuBar();
}

void Shell::getNextEvent() {
  assignHelpTopic(kHelpTopicLoop);
  driver::Screen* screen = rt_.display();
  const PreferenceRecord keys = preferences();
  if (screen) {
    screen->setMenuWrapHorizontal(preferenceOptions & PreferenceOption::kWrapHorizontally);
    screen->setMenuWrapVertical(preferenceOptions & PreferenceOption::kWrapVertically);
    // The assigned Ctrl keys end the wait, and so do the keys browsing gives
    // a meaning of its own (none of them a Ctrl-letter key).
    std::vector<driver::KeyCode> endKeys = keys.valid() ? endKeyList(keys) : std::vector<driver::KeyCode>{0};
    if (!endKeys.empty() && endKeys.back() == 0) endKeys.pop_back();
    for (const BrowseKey& k : browseKeys()) endKeys.push_back(k.key);
    for (const BrowseKey& k : defaultCtrlKeys())
      if (std::find(endKeys.begin(), endKeys.end(), k.key) == endKeys.end()) endKeys.push_back(k.key);
    endKeys.push_back(0);
    screen->installKeyList(endKeys);
  }
  if (!holds(data::ShellTest::WaitWithoutCard)) {
    // The current card in browse mode, its arrows turned into menu choices.
    presentCurrentCard(rt_);
  } else {
    waitForCommand(rt_);
  }
  if (screen) screen->withdrawKeyList();
  translateBrowseKey(rt_);
  // A closed window is the choice "Leave Tallyvane".
  cards::EventRecord e(rt_.mainData() + data::kCurrentEvent, data::kEventBytes);
  if (e.eventKind() == cards::EventKind::kKey && e.eventValue() == driver::kKeyQuit) {
    leaveOnQuit();
    return;
  }
  if (keys.valid() && !TranslateKeyEvent(e, keys, menuBlock()))
    translateDefaultCtrlKey(rt_, endKeyList(keys), menuBlock());
}

void Shell::dispatchEvent() {
  if (leaveChosen()) return;
  for (size_t i = 0; i < data::kMenuCommandCount; ++i) {
    if (test(commandRecords_[i])) {
      runCommand(data::commandConditions()[i].command);
      return;
    }
  }
  data::ShellVariablesView v = vars();
  cards::EventRecord e(rt_.mainData() + data::kCurrentEvent, data::kEventBytes);
  v.eventClass() = uint8_t(e.eventKind() + 1);
  if (e.eventKind() == cards::EventKind::kKey || e.eventKind() == cards::EventKind::kEndingKey) {
    v.eventScan() = int16_t(e.eventValue() >> 8);
    v.eventChar() = int16_t(e.eventValue() & 0xFF);
  }
  if (test(commandRecords_[data::kMenuCommandCount])) runCommand(data::ShellCommand::FollowLink);
}

void Shell::runCommand(data::ShellCommand command) {
  using C = data::ShellCommand;
  lastCommand_ = command;
  clearTitleNotice(rt_);
  for (const data::MenuCommand& m : data::menuCommands())
    if (m.command == command && m.helpTopic != 0) assignHelpTopic(m.helpTopic);
  switch (command) {
    case C::Help: dialogs::service::openHelpViewer(rt_); break;
    case C::NextCard: nextCard(*this); break;
    case C::PreviousCard: previousCard(*this); break;
    case C::FirstCard: firstCard(*this); break;
    case C::LastCard: lastCard(*this); break;
    case C::NewCard: {
      const StatusMode mode(rt_, "New Card");
      newCard(*this);
      break;
    }
    case C::DeleteCard: deleteCard(*this); break;
    case C::EditCard: {
      const StatusMode mode(rt_, "Edit");
      editThisCard(*this);
      break;
    }
    case C::PreviousLinkedCard: previousLinkedCard(*this); break;
    case C::FollowLink: FollowLink(*this); break;
    case C::FindCard:
    case C::FindNextCard: {
      platform::ArenaRef current = currentCardRef(rt_);
      if (searchCard_ == platform::kNoRef || current == platform::kNoRef) break;
      FindEnvironment env =
          standardFindEnvironment(rt_, userCardfile_, searchCard_, current, [this] { ShowCurrentCard(rt_); });
      env.foldAccents = foldAccentsSetting();
      if (command == C::FindCard) {
        const StatusMode mode(rt_, "Find: what to look for");
        findACard(env);
      } else {
        findNextCard(env);
      }
      // Nothing found leaves the card as it was, which alone says nothing.
      const data::ShellVariablesView v = vars();
      const cards::EventRecord searched(v.searchEvent().data(), cards::kEventRecordSize);
      const bool ran =
          command == C::FindCard ? searched.eventKind() != cards::EventKind::kNothing : v.searchState() == 2;
      if (ran && v.searchState() == 2 && v.searchResult() != kSearchFound) setTitleNotice(rt_, "no card matched");
      break;
    }
    case C::NewCardfile: newCardfile(*this); break;
    case C::ChangeCardfileDesign: changeCardfileDesign(*this); break;
    case C::CardfileProtection: cardfileProtection(*this); break;
    case C::CompactCardfile: compactCardfile(*this); break;
    case C::PrintCard: printCard(*this); break;
    case C::PrintCardfile: printCardfile(*this); break;
    case C::ShowCardfileInfo: showCardfileInfo(*this); break;
    case C::RetrieveCardfile: retrieveCardfile(*this); break;
    case C::SetPreferences: preferenceOptions = setPreferences(rt_, preferenceCard_); break;
    case C::SetKeyChoices:
      if (PreferenceRecord keys = preferences(); keys.valid()) KeyChoicesDialog(rt_, keys, menuBlock());
      break;
    case C::SortCardfile: sortCardfileCommand(*this); break;
    case C::ListOfCards: {
      const StatusMode mode(rt_, "List of Cards");
      listOfCards(rt_, userCardfile_, foldAccentsSetting());
      ShowCurrentCard(rt_);
      break;
    }
    case C::Undo: undoCommand(*this); break;
    case C::Redo: redoCommand(*this); break;
    case C::RestoreDeletedCard: restoreDeletedCardCommand(*this); break;
  }
}

void Shell::leave() {
  // 1. The user's cardfile, if one is open (a search in progress ends too).
  CloseCurrentCardfile(rt_);
  // 2. The option file, made anew. The program ends normally whatever
  // happens; a failure is said where it does not stand in the user's way.
  if (!writeOptionFile())
    std::fprintf(stderr, "tallyvane: the settings could not be saved in %s\n", rt_.optionFilePath.c_str());
  // 3. Stop the runtime.
  runtime::service::stop(rt_);
}

}  // namespace tv::shell
