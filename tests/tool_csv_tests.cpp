// The CSV reader gives the same records and the same faults however its
// input is cut into pieces: a record, a quote pair or a CRLF split across
// two reads reads as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/cli/csv.h"

namespace tv::tools {
namespace {

struct Outcome {
  std::vector<CsvRecord> records;
  bool failed = false;
  CsvError error;
};

// Reads `input` handing out at most `step` bytes a call into a buffer of
// `piece` bytes.
Outcome readInPieces(const std::string& input, size_t step, size_t piece) {
  size_t at = 0;
  CsvReader reader(
      [&](char* dst, size_t room) -> long {
        const size_t n = std::min({room, step, input.size() - at});
        std::memcpy(dst, input.data() + at, n);
        at += n;
        return long(n);
      },
      piece);
  Outcome o;
  CsvRecord r;
  while (reader.next(r)) o.records.push_back(r);
  o.failed = reader.failed();
  o.error = reader.error();
  return o;
}

TEST(CsvReader, PiecesOfAnySizeReadAsTheWhole) {
  const std::string inputs[] = {
      "Name,Notes\r\nAnn,\"a, \"\"b\"\"\r\nc\"\r\n\"\",x\nBob,\r\n",
      "a,b\r\n\"1\"\r\n",                      // a record of too few fields
      "a\r\n\"open\r\n",                       // a quoted field never closed
      "a,b\r\nx\"y,1\r\n",                     // a quote inside an unquoted field
      "a,b\r\n\"x\"y,1\r\n",                   // text after the closing quote
      "a\r\nx\ry\r\n",                         // a lone CR
      std::string("a\r\nx\0y\r\n", 8),         // a NUL byte
      std::string("a\r\n\"x\ny\0\"\r\n", 11),  // a NUL byte in a quoted field, after a break
      "last,line\r\nno,newline",
      "a,b\r\n,\r\n\"\",\"\"\r\n",
      "x\r\n\r\n",  // an empty record after the header: one empty field
  };
  for (const std::string& input : inputs) {
    const Outcome whole = readInPieces(input, input.size() + 1, input.size() + 1);
    for (size_t step : {1u, 2u, 3u, 5u, 64u})
      for (size_t piece : {1u, 7u, 64u}) {
        const Outcome cut = readInPieces(input, step, piece);
        SCOPED_TRACE(testing::PrintToString(input) + " step " + std::to_string(step) + " piece " +
                     std::to_string(piece));
        ASSERT_EQ(cut.records.size(), whole.records.size());
        for (size_t i = 0; i < cut.records.size(); ++i) {
          EXPECT_EQ(cut.records[i].line, whole.records[i].line);
          EXPECT_EQ(cut.records[i].fields, whole.records[i].fields);
        }
        EXPECT_EQ(cut.failed, whole.failed);
        EXPECT_EQ(cut.error.line, whole.error.line);
        EXPECT_EQ(cut.error.what, whole.error.what);
      }
  }
  // What the whole reads as, for the first input.
  const Outcome first = readInPieces(inputs[0], 1, 1);
  ASSERT_EQ(first.records.size(), 4u);
  EXPECT_EQ(first.records[1].fields, (std::vector<std::string>{"Ann", "a, \"b\"\r\nc"}));
  EXPECT_EQ(first.records[2].line, 4);
  EXPECT_EQ(first.records[2].fields, (std::vector<std::string>{"", "x"}));
  EXPECT_EQ(first.records[3].fields, (std::vector<std::string>{"Bob", ""}));
  EXPECT_FALSE(first.failed);
  const Outcome nul = readInPieces(inputs[7], 1, 1);
  EXPECT_TRUE(nul.failed);
  EXPECT_EQ(nul.error.line, 3);
}

TEST(CsvReader, AReadFaultIsAFault) {
  CsvReader reader([](char*, size_t) -> long { return -1; });
  CsvRecord r;
  EXPECT_FALSE(reader.next(r));
  EXPECT_TRUE(reader.failed());
}

}  // namespace
}  // namespace tv::tools
