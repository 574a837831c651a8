// The built-in self-test ("--selftest"): fifty fixed checks that call the real
// list model, data file, import pipeline, draw, wheel, ball machine and sound
// code, one result line each (seven for the sounds), an optional read of the
// file named after the option, and a summary line.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_source.h"

namespace kv {

// Prints the result lines and counts the failed ones.
class SelftestReport {
 public:
  explicit SelftestReport(std::ostream& out) : out_(out) {}
  // "[OK] name" or "[X]  name", then LF.
  void line(bool passed, std::string_view name);
  int failed() const { return failed_; }
  std::ostream& out() { return out_; }

 private:
  std::ostream& out_;
  int failed_ = 0;
};

// What the checks share: the states several of them build on and the scratch
// folder. Defined in selftest.cpp.
struct SelftestContext;

// One entry of the run; reports one line (the sound check seven). `name` is
// what a failed line says should the check throw.
struct SelftestCheck {
  std::string name;
  std::function<void(SelftestContext&, SelftestReport&)> run;
};

// The fifty checks, in their order.
std::vector<SelftestCheck> selftest_checks();

// Runs `checks` in order, then reads the file named after the first
// "--selftest" of `args` (when one follows it), then prints the summary.
// True when any line failed.
bool run_selftest_checks(const std::vector<SelftestCheck>& checks,
                         const std::vector<std::string>& args, std::ostream& out);

// The whole self-test; `args` are the process's arguments after the program path.
bool run_selftest(const std::vector<std::string>& args, std::ostream& out);

// The optional file's line: Ok([("sheet", "text"), ...]) or Err("message"),
// each text quoted with its special characters escaped.
std::string selftest_file_line(const SpreadsheetOpen& result);
std::string debug_quoted(std::string_view text);

}  // namespace kv
