// The process entry: collects the arguments and runs the start-up.
#include <iostream>

#include "audio/wav.h"
#include "main/native_window.h"
#include "main/runner.h"
#include "main/startup.h"
#include "platform/platform.h"
#include "selftest/selftest.h"

int main(int argc, char** argv) {
  kv::prepare_process();
  kv::Args args = kv::process_arguments(argc, argv);
  // The console is attached only when run_prints says these arguments print something, before
  // start-up can write.
  if (kv::run_prints(args)) kv::attach_console();
  kv::StartupHooks hooks;
  hooks.export_wav = [](const std::string& folder) { return kv::export_wav_files(folder); };
  hooks.selftest = [](const kv::Args& a) { return kv::run_selftest(a, std::cout) ? 1 : 0; };
  // On the SDL build this does nothing; on Windows it restores and fronts the other copy's window,
  // found by its title.
  hooks.raise_running_copy = kv::NativeWindow::raise_running_copy;
  // Whatever run_startup returns becomes the process exit status.
  return kv::run_startup(args, kv::run_window, hooks);
}
