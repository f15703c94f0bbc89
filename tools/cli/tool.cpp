/*
 * Takes the tool's command line, answers requests for help and passes everything else to the
 * function of the named command, whose return value becomes the exit code. runTool wires the
 * subsystems first, then looks for help, then compares the command with the known names; printHelp
 * compares it with the same names to choose a text. The names thus stand in both functions and in
 * kToolHelp, and a new command needs all three. Help that was asked for goes to io.out with code
 * 0, while a missing or unknown command sends the general help to io.err with code 2.
 * readWholeFile is separate from this path: it loads a file of limited size into memory.
 */
#include <ostream>

#include "frontends/wiring.h"
#include "platform/files.h"
#include "tools/cli/commands.h"
#include "tools/cli/layout.h"
#include "tools/cli/session.h"

namespace tv::tools {

namespace {

// The numbers are those of the Exit constants in session.h (kOk, kProblems, kUsage, kFailed),
// written out by hand, so the two must change together. The string is raw: its line breaks and
// blanks are printed as they stand.
constexpr const char* kExitCodes = R"(Exit codes:
  0  done (check: the file is sound; find: at least one card matched)
  1  check: the file has problems, one line each; find: no card matched
  2  the command line is wrong
  3  a file could not be read, opened or written, or the input was refused
)";

// Printed inside the option lists, so it keeps their indent of two blanks and ends with a line
// feed. The texts of check and picture leave it out, as their usage lines have no
// --password-stdin.
constexpr const char* kPasswordNote =
    "  --password-stdin  read the password of a protected cardfile from the first line of\n"
    "                    standard input (passwords are never taken on the command line)\n";

// Shared by three situations: no command at all, an unknown command, and a request for help that
// names no known command. The exit codes are not part of it; printHelp adds them, while the error
// paths of runTool print it without them.
const char* const kToolHelp = R"(usage: tallyvane-tool COMMAND [ARGUMENTS]

Commands:
  info FILE                      the Show CardFile Info figures of a cardfile
  check FILE                     check every invariant of the file's format, design and table
  export FILE [--format csv|json|vcard]  write every card, one row per card
  import NEW.tyf --csv DATA.csv | --json DATA.json | --vcard DATA.vcf
         [--design EXISTING.tyf | --layout FILE]  make a new cardfile from a file
  find FILE --field NAME=VALUE ...  the numbers of the cards Find a Card finds
  list FILE [--columns A,B] [--filter TEXT]  the rows of List of Cards
  compact FILE                   drop deleted cards' records and unused pictures
  deleted FILE                   the deleted cards still in the file, newest first
  restore FILE N                 put deleted card N (as deleted lists it) back at the end
  sort FILE --key NAME ...       put the cards in the order of up to ten objects
  picture IN.png OUT.pct | IN.pct OUT.png
                                 convert a picture for the picture chooser, or back

Run "tallyvane-tool COMMAND --help" for the details of a command.
)";

// Never fails: a name that matches no branch, the empty one included, gets the general help from
// the last branch. The texts go to the stream the caller passes, and the exit code is the caller's
// affair.
void printHelp(const std::string& command, std::ostream& out) {
  if (command == "info") {
    // The adjacent literals are joined into one string before they are printed, so every line
    // needs its own \n; one left out would run two lines of the help together.
    out << "usage: tallyvane-tool info FILE [--password-stdin]\n\n"
           "Shows the figures of Show CardFile Info: the file size (as the program counts it,\n"
           "without the password block), the unused bytes of deleted cards, the number of cards\n"
           "and of pictures, whether the file is protected, and whether it was closed cleanly\n"
           "or changed and not closed (its table then lives in its ~LW~ file). The file is only read.\n"
           "With a password on standard input, the status shows what that password grants.\n"
        << kPasswordNote << "\n"
        << kExitCodes;
  } else if (command == "check") {
    // Together with find this is a command that gives exit code 1 a meaning of its own: the file
    // was read, but problems were found in it. A script can so tell a damaged file (1) from one
    // that could not be opened (3).
    out << "usage: tallyvane-tool check FILE\n\n"
           "Checks the header (magic, flags), the design (every invariant of the card format),\n"
           "the table (inside the file, end marker, reserved entries), every card's record\n"
           "(inside the data area, not overlapping another, values sound for the design),\n"
           "every picture block and the unused byte count. Prints one line per problem, or\n"
           "one line saying the file is sound. The file is only read.\n\n"
        << kExitCodes;
  } else if (command == "export") {
    out << "usage: tallyvane-tool export FILE [--format csv|json|vcard] [--escape-line-breaks] [--password-stdin]\n\n"
           "Writes one row per card and one column per object that keeps a value, named by\n"
           "the object's name, to standard output:\n"
           "  Numbers     their plain text form (no commas, no dollar sign): 1234.5, -2\n"
           "  Texts       as they are (a backslash too)\n"
           "  Lists       their lines, one after another (Number lists: the items)\n"
           "  Check Boxes the numbers of the checked boxes separated by +: 1+3\n"
           "  Link Buttons the card's identity in 16 hex digits, a blank, the cardfile name\n"
           "  Pictures    the picture's number (0: none)\n"
           "CSV follows RFC 4180 (CRLF line ends, fields quoted where needed): the lines of a\n"
           "list are parted by real line breaks inside the quoted field, as spreadsheets read\n"
           "them; --escape-line-breaks writes them as \\n instead (a backslash of a list that\n"
           "would read as an escape then as \\\\). JSON is an array of objects; numbers that\n"
           "are valid JSON numbers are written as numbers. vCard (RFC 6350, for address\n"
           "books) writes objects named Name, First Name and Last Name as FN and N, Phone as\n"
           "TEL, Email as EMAIL, Street and City as ADR, Notes as NOTE, Birthday as BDAY,\n"
           "and every other as an X-TALLYVANE- property, so import --vcard reads it back.\n"
           "A card's control characters (ESC, BEL) are shown as \\x1b on a terminal.\n"
        << kPasswordNote << "\n"
        << kExitCodes;
  } else if (command == "import") {
    // The text is put together from several pieces, because the password note belongs at the end
    // of the option list, before the closing paragraphs, and the description of layout files comes
    // from layoutFileHelp(). The blanks inside the quoted button names are part of the names and
    // must stay.
    out << "usage: tallyvane-tool import NEW.tyf --csv DATA.csv | --json DATA.json | --vcard DATA.vcf\n"
           "                             [--design EXISTING.tyf | --layout FILE] [--transliterate]\n"
           "                             [--replace] [--password-stdin]\n\n"
           "Makes a new cardfile holding one card per CSV record (JSON: per object of the\n"
           "array, as export writes it; vCard: per vCard). The first CSV line names the\n"
           "columns (JSON: the first object's members; vCard: the fields of its cards, as\n"
           "export --format vcard names them); each is matched to the object of that name,\n"
           "without regard to case, and its values are read in the forms export writes (an\n"
           "empty cell leaves the object empty). A list's lines come as line breaks, or in a\n"
           "CSV as \\n (\\\\ a backslash); any other backslash is itself. The input is UTF-8;\n"
           "texts must fit the card character set (code page 437).\n"
           "  --transliterate        a character the card cannot hold becomes its nearest\n"
           "                         text (Ø O, ã a, € EUR, Greek and Cyrillic in Latin\n"
           "                         letters, else ?); the lines changed are reported\n"
           "  --design EXISTING.tyf  the new cardfile gets that cardfile's design (and the\n"
           "                         pictures and protection that go with it)\n"
           "  --layout FILE          the design is built from a layout file (below)\n"
           "  (neither)              a design laid out automatically: a labelled field per\n"
           "                         column (a Number where every value is a whole number or a\n"
           "                         decimal written in its plain form and none is empty; else\n"
           "                         a Text as wide as the longest value, a Text list where\n"
           "                         values have line breaks), \" Continue\" and \"  Cancel\", and the\n"
           "                         two arrow buttons, on a card that fits 80 x 25\n"
           "  --replace              replace NEW.tyf when it exists (otherwise it is refused)\n"
           "A Picture's number must be one of the new cardfile's pictures: with --design, the\n"
           "pictures of the design come along, those of the cards do not.\n"
           "The CSV may be of any size: it is read in pieces (twice for the automatic design,\n"
           "once to choose the columns' kinds), and the cards go in in batches.\n"
        << kPasswordNote
        << "Every bad record and value that does not fit its object is reported, each with its\n"
           "line number and column, in one run; a column that matches no object is reported\n"
           "too. Empty cells that a Number of the design makes 0 are reported with their\n"
           "lines. Nothing is left behind when the input is refused: the cardfile\n"
           "is written under a temporary name (~LI~n) beside NEW.tyf and renamed at the end.\n\n"
        << layoutFileHelp() << "\n"
        << kExitCodes;
  } else if (command == "find") {
    // The separator of a Number list is shown as the two characters \n, which a user can type in
    // one argument; hence the doubled backslash in the source. Exit code 1 means here that the
    // search ran and no card matched.
    out << "usage: tallyvane-tool find FILE --field NAME=VALUE [--field NAME=VALUE ...] [--fold-accents]\n"
           "                           [--password-stdin]\n\n"
           "Fills in a search card as Find a Card does (each NAME an object, each VALUE in the\n"
           "form export writes) and prints the number of every card that Find a Card and then\n"
           "Find Next Card stop at, one per line. A card matches when any one field matches:\n"
           "a Text when the value occurs in it without regard to case, Check Boxes when a box\n"
           "checked in the value is checked, a Number list when each number given (separated\n"
           "by \\n) is among the card's items, other objects when the values are equal. A Number\n"
           "of 0 or an empty value is not searched for. Letters compare without regard to case,\n"
           "accented ones too (\"émile\" finds \"Émile\").\n"
           "  --fold-accents  letters match with or without accents (\"zoe\" finds \"Zoë\")\n"
        << kPasswordNote << "\n"
        << kExitCodes;
  } else if (command == "list") {
    // The --filter paragraph points to the find help for how letters compare instead of repeating
    // it, so that rule has to stay described there.
    out << "usage: tallyvane-tool list FILE [--columns NAME,NAME...] [--filter TEXT] [--fold-accents]\n"
           "                           [--password-stdin]\n\n"
           "Prints the rows List of Cards shows: a heading, then one row per card in the\n"
           "cardfile's order, the card number first, then one column per object (by default\n"
           "the first that fit 80 columns; --columns names them, in that order). A Text shows\n"
           "its first line, a Number its text as on the card, Check Boxes the checked boxes'\n"
           "option texts, a Link Button its target cardfile, a Picture \"[picture]\"; a value\n"
           "too wide for its column ends with \">\".\n"
           "  --filter TEXT   only the cards that hold TEXT in a Text (letters compared as\n"
           "                  find compares them) or whose Number's text starts with it\n"
           "  --fold-accents  letters match with or without accents\n"
           "The file is only read.\n"
        << kPasswordNote << "\n"
        << kExitCodes;
  } else if (command == "compact") {
    out << "usage: tallyvane-tool compact FILE [--password-stdin]\n\n"
           "Compacts the cardfile as Compact CardFile does: the records of deleted cards and\n"
           "the pictures no card or design item uses are dropped; the cards keep their order\n"
           "and identities. The new file replaces the old in one rename.\n"
        << kPasswordNote << "\n"
        << kExitCodes;
  } else if (command == "deleted") {
    // The numbers this command prints are what restore takes as N, so both texts must describe the
    // same numbering.
    out << "usage: tallyvane-tool deleted FILE [--password-stdin]\n\n"
           "Lists the cards deleted since the last compaction whose records are still in the\n"
           "file, newest first, as Restore a Deleted Card offers them: the number restore\n"
           "takes, the card's old CardId in 16 hex digits (dashes when it is not known), and\n"
           "its first text values. The cardfile is only read.\n"
        << kPasswordNote << "\n"
        << kExitCodes;
  } else if (command == "restore") {
    out << "usage: tallyvane-tool restore FILE N [--password-stdin]\n\n"
           "Puts deleted card N (as tallyvane-tool deleted numbers them) back at the end of\n"
           "the cardfile with its old values and, when no card holds it, its old CardId.\n"
        << kPasswordNote << "\n"
        << kExitCodes;
  } else if (command == "sort") {
    // The limit of ten keys and the default of 256M are typed into the text, while runSort takes
    // them from shell::kMaxSortKeys and runtime::kDefaultMemoryBytes. A change to either constant
    // does not reach this help, or the "up to ten objects" in kToolHelp, by itself.
    out << "usage: tallyvane-tool sort FILE --key NAME [--key NAME ...] [--exact-case] [--memory BYTES]\n"
           "                           [--password-stdin]\n\n"
           "Sorts the cards as Sort CardFile does: by the first key object, cards equal on it\n"
           "by the second, and so on (up to ten keys, each the name of an object that is not a\n"
           "Button, without regard to case). Cards equal on every key keep their order.\n"
           "  Texts       letter by letter without regard to case (a-z as A-Z); a text that\n"
           "              ends first sorts first\n"
           "  Numbers     by value, negative before positive\n"
           "  Check Boxes one box: none first, then box 1, 2, ...; many boxes: by their bits,\n"
           "              boxes 1 to 8 first\n"
           "  Lists       by their first item\n"
           "  --exact-case  texts compare byte for byte (capitals before small letters)\n"
           "  --memory BYTES  the memory the sort may use (K, M or G may follow; default 256M):\n"
           "                  with less than the cards need, sorted runs go to a sort file\n"
           "                  (~LS~n) beside the cardfile and are merged; it is always removed\n"
           "Only the order of the table changes, in one step: an interrupted sort leaves the\n"
           "old order or the new.\n"
        << kPasswordNote << "\n"
        << kExitCodes;
  } else if (command == "picture") {
    // The size limit and the two colour counts are those pctFromImage states in picture.h. The
    // padding makes the way back differ from the original: a PNG 320 pixels wide, converted to
    // .PCT and back, comes out 640 wide with its right half black.
    out << "usage: tallyvane-tool picture IN.png OUT.pct [--colours 2|16] [--dither] [--replace]\n"
           "       tallyvane-tool picture IN.pct OUT.png [--replace]\n\n"
           "Converts a PNG image (any size up to 640 x 32767 pixels) into a .PCT paint file, the\n"
           "form \"A New Picture from a Paint (.PCT) File\" reads, or a .PCT file back into a PNG.\n"
           "  --colours 2|16  two colours (one plane, black and white) or the screen's sixteen\n"
           "                  (four planes); default 16\n"
           "  --dither        spread each pixel's colour error over its neighbours (photos look\n"
           "                  better); without it each pixel takes the nearest colour\n"
           "  --replace       replace OUT when it exists (otherwise it is refused)\n"
           "The .PCT picture is 640 pixels wide: a narrower image is padded on the right with\n"
           "black. Transparent pixels become black. A .PCT file converted back gives a PNG 640\n"
           "wide in the screen's colours.\n\n"
        << kExitCodes;
  } else {
    // Also reached for a misspelt command, so "tallyvane-tool srot --help" shows the list of
    // commands and still ends with code 0.
    out << kToolHelp << "\n" << kExitCodes;
  }
}

}  // namespace

// Returns true only with the whole file in `out`; otherwise `problem` holds a message that begins
// with the path. `out` is left untouched when the file cannot be opened or is too large, but a
// failed read has already replaced its contents, so it must not be used after false.
bool readWholeFile(const std::string& path, size_t limitBytes, std::string& out, std::string& problem) {
  platform::FileHandle fd = platform::kNoFile;
  const platform::FileError e = platform::openFile(path, platform::FileMode::Read, fd);
  if (e != platform::FileError::None) {
    problem = path + ": cannot be opened (" + platform::fileErrorName(e) + ")";
    return false;
  }
  uint64_t size = 0;
  platform::fileSize(fd, size);
  // Tested before the memory is taken, so an oversized file costs no allocation; a file of exactly
  // the limit is accepted. It also makes the later cast to size_t lossless, as limitBytes is
  // itself a size_t.
  if (size > limitBytes) {
    platform::closeFile(fd);
    // The shift by 20 divides by 1,048,576 and drops the remainder: a limit of 16,777,216 bytes is
    // shown as 16 MB.
    problem = path + ": the file is larger than " + std::to_string(limitBytes >> 20) + " MB";
    return false;
  }
  out.assign(size_t(size), '\0');
  const platform::IoResult r = platform::readAt(fd, 0, {reinterpret_cast<uint8_t*>(out.data()), out.size()});
  // Closed before the result is looked at, so success and failure both release the handle.
  platform::closeFile(fd);
  // A count below the measured size, as when the file was shortened in between, is a failure too;
  // otherwise the zero bytes that `out` was filled with would pass for the file's contents.
  if (!r.ok() || r.bytes != out.size()) {
    problem = path + ": cannot be read";
    return false;
  }
  return true;
}

// The order of the tests matters: help is looked for before the dispatch, so a command never sees
// --help or -h among its own arguments.
int runTool(const Args& args, ToolIo io) {
  frontends::wireSubsystems();
  // Must come before args[0] is read, which needs at least one argument.
  if (args.empty()) {
    io.err << kToolHelp;
    return Exit::kUsage;
  }
  const std::string& command = args[0];
  // The command's name is cut off, so each command finds its first own argument at index 0, as the
  // loop in runSort expects.
  const Args rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    // "help sort" shows the text of sort; "help" alone passes an empty name, which matches no
    // branch and gives the general help. Words after the first are ignored.
    printHelp(rest.empty() ? "" : rest[0], io.out);
    return Exit::kOk;
  }
  // The whole rest is searched, whatever stands before the word: "sort FILE --key --help" prints
  // the help of sort and does not look for an object of that name. No file is opened on this path.
  for (const std::string& a : rest)
    if (a == "--help" || a == "-h") {
      printHelp(command, io.out);
      return Exit::kOk;
    }
  // The names are compared exactly, so "Sort" is an unknown command. At most one function runs,
  // and its result is returned unchanged.
  if (command == "info") return runInfo(rest, io);
  if (command == "check") return runCheck(rest, io);
  if (command == "export") return runExport(rest, io);
  if (command == "import") return runImport(rest, io);
  if (command == "find") return runFind(rest, io);
  if (command == "list") return runList(rest, io);
  if (command == "compact") return runCompact(rest, io);
  if (command == "sort") return runSort(rest, io);
  if (command == "picture") return runPicture(rest, io);
  if (command == "deleted") return runDeleted(rest, io);
  if (command == "restore") return runRestore(rest, io);
  // The unknown name comes first, then the list to choose from, all on io.err, so a script that
  // collects the standard output does not get help text as data.
  io.err << "tallyvane-tool: unknown command \"" << command << "\"\n\n" << kToolHelp;
  return Exit::kUsage;
}

}  // namespace tv::tools
