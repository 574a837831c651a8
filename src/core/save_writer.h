// Writing the data file beside the frames: the frame hands a copy of the
// saved state to a thread that serializes and writes it (write_data_file,
// with every flush and the atomic replace), and goes on. One write at a time:
// the next one starts only after the one before has ended.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "model/model.h"
#include "platform/result.h"

namespace kv {

class SaveWriter {
 public:
  SaveWriter() = default;
  // Waits for a write under way: a state handed over is written whole.
  ~SaveWriter();
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  // Whether a write was started and its outcome not yet taken.
  bool busy() const { return worker_.joinable(); }
  // Starts writing `data` to `path` on a thread of its own. Only while not
  // busy. False when no thread could be started: nothing was written, and
  // the caller writes on the spot.
  bool start(SaveData data, std::string path);
  // The outcome of the write started last, once it has ended (the writer is
  // then free again); nothing while it runs or when none was started.
  std::optional<Status> take_if_done();
  // Waits for the write under way and gives its outcome; nothing when none.
  std::optional<Status> wait();

 private:
  struct Shared {
    std::atomic<bool> done{false};
    Status outcome;  // written by the thread before `done`
  };
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace kv
