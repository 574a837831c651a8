// What the reader tests expect of damaged copies of a good file (mutation.h):
// each mutant is read or refused with a reason (the text of the damaged-file
// notice), and nothing escapes the reader, neither an exception nor a crash
// (the tests run under the sanitizers in CI too).
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <string_view>

#include "import/sheet_text.h"
#include "import/workbook.h"
#include "mutation.h"

namespace kv::testing {

// What a reader made of one input.
struct ReadOutcome {
  bool read = false;
  std::string refusal;  // the reader's reason when not read
};

inline ReadOutcome refused(std::string reason) { return {false, std::move(reason)}; }
inline ReadOutcome was_read() { return {true, {}}; }

// A workbook reader's outcome as the import takes it: the workbook, then the
// sheets' import text, either of which may refuse.
inline ReadOutcome workbook_outcome(const Result<Workbook>& book) {
  if (!book) return refused(book.error().message);
  auto sheets = workbook_sheets(*book);
  if (!sheets) return refused(sheets.error().message);
  return was_read();
}

enum class MutantsMust {
  ReadOrRefuse,  // any mutant may still read (damage in unused bytes)
  Refuse,        // every mutant is refused (a cut file)
};

struct MutantTally {
  std::size_t read = 0;
  std::size_t refused = 0;
};

// Runs `read(bytes) -> ReadOutcome` over every mutant of `good` and checks it
// against `must`. Stops reporting after a few failures.
template <class Read>
MutantTally expect_mutants(std::string_view good, const Mutations& mutations, MutantsMust must,
                           Read&& read) {
  MutantTally tally;
  int failures = 0;
  for_each_mutant(good, mutations, [&](std::string_view bytes, const std::string& what) {
    if (failures >= 5) return;
    ReadOutcome got;
    try {
      got = read(bytes);
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": the reader threw " << e.what();
      ++failures;
      return;
    } catch (...) {
      ADD_FAILURE() << what << ": the reader threw";
      ++failures;
      return;
    }
    if (got.read) {
      ++tally.read;
      if (must == MutantsMust::Refuse) {
        ADD_FAILURE() << what << ": read although damaged";
        ++failures;
      }
    } else {
      ++tally.refused;
      if (got.refusal.empty()) {
        ADD_FAILURE() << what << ": refused without a reason";
        ++failures;
      }
    }
  });
  return tally;
}

}  // namespace kv::testing
