/*
 * Runs one data-file write on a worker thread and hands its outcome back to the frame. start gives
 * the thread its own copy of the data and a Shared block that the thread fills. take_if_done
 * checks the block's flag without blocking, while wait joins the thread. Either one takes the
 * outcome and frees the writer for the next start.
 */
#include "core/save_writer.h"

#include <new>
#include <system_error>
#include <utility>

#include "model/data_file.h"

namespace kv {

SaveWriter::~SaveWriter() { (void)wait(); }

bool SaveWriter::start(SaveData data, std::string path) {
  if (busy()) return false;
  try {
    auto shared = std::make_shared<Shared>();
    worker_ = std::thread([shared, data = std::move(data), path = std::move(path)] {
      Status s;
      try {
        s = write_data_file(data, path);
      } catch (const std::bad_alloc&) {
        s = Error{"記憶體不足", 0};
      }
      shared->outcome = std::move(s);
      // This release store pairs with the acquire load in take_if_done, so `outcome` is fully
      // visible once `done` reads true.
      shared->done.store(true, std::memory_order_release);
    });
    shared_ = std::move(shared);
    return true;
  } catch (const std::system_error&) {
    return false;  // no thread to be had
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::optional<Status> SaveWriter::take_if_done() {
  if (!busy() || !shared_->done.load(std::memory_order_acquire)) return std::nullopt;
  return wait();
}

std::optional<Status> SaveWriter::wait() {
  if (!busy()) return std::nullopt;
  worker_.join();
  Status s = std::move(shared_->outcome);
  shared_.reset();
  return s;
}

}  // namespace kv
