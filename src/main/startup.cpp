// Start-up. Sections: data location; title; the start-up sequence.
#include "main/startup.h"

#include <cstdio>
#include <filesystem>

#include "core/app.h"
#include "model/data_file.h"
#include "platform/platform.h"

namespace kv {

// ---- data location ----
namespace {

void make_folders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (part.empty() || part == "/" || part == ".") continue;
    if (!platform().is_directory(path_to_utf8(built)))
      platform().create_directory(path_to_utf8(built));
  }
}

DataLocation location_in(const std::filesystem::path& folder) {
  DataLocation d;
  d.folder = path_to_utf8(folder);
  d.data_path = path_to_utf8(folder / path_from_utf8("Korvane-Ruvella資料.dat"));
  d.lock_path = replace_extension(d.data_path, "lock");
  return d;
}

}  // namespace

std::string probe_file_name(std::uint32_t pid) { return "~kvwheel" + std::to_string(pid) + ".tmp"; }

DataLocation choose_data_location() {
  Platform& p = platform();
  std::string exe = p.executable_path();
  if (!exe.empty()) {
    std::filesystem::path folder = path_from_utf8(exe).parent_path();
    if (!folder.empty()) {
      std::string probe = path_to_utf8(folder / probe_file_name(p.process_id()));
      bool writable = p.write_file_flushed(probe, "1").ok();
      // Removed whether or not the write succeeded: a failed write may still
      // have left a file behind.
      p.remove_file(probe);
      if (writable) return location_in(folder);
    }
  }
  std::filesystem::path folder = path_from_utf8(p.app_data_folder()) / "Korvane-Ruvella";
  make_folders(folder);
  return location_in(folder);
}

// ---- title ----
std::string window_title() {
  std::string title = kAppTitle;
  std::string exe = platform().executable_path();
  if (exe.empty()) return title;
  auto t = platform().file_local_mtime(exe);
  if (!t) return title;
  return title + "　更新:" + std::to_string(t->year) + "-" + std::to_string(t->month) + "-" +
         std::to_string(t->day);
}

// ---- the start-up sequence ----
bool run_prints(const Args& args) {
  return has_flag(args, "--selftest") || option_value(args, "--wav") ||
         option_value(args, "--shot");
}

int run_startup(const Args& args, const Runner& runner, const StartupHooks& hooks) {
  if (has_flag(args, "--selftest")) {
    if (hooks.selftest) return hooks.selftest(args);
    std::puts("--selftest：自我檢查還沒有建好");
    return 1;
  }
  if (auto folder = option_value(args, "--wav")) {
    if (!hooks.export_wav) {
      std::puts("--wav：音效匯出還沒有建好");
      return 1;
    }
    // Scripts rely on the status: a folder that cannot take the files fails.
    if (Status s = hooks.export_wav(*folder); !s.ok()) {
      std::fprintf(stderr, "音效檔匯出失敗：%s\n", s.error().message.c_str());
      return 1;
    }
    return 0;
  }

  LaunchOptions launch = parse_launch_options(args);
  set_mobile_layout(has_flag(args, "--mobile"));

  DataLocation where = choose_data_location();

  WindowOptions window;
  window.title = window_title();

  LockResult lock;
  if (!launch.shot) {
    lock = platform().acquire_lock(where.lock_path);
    if (lock.state == LockState::AlreadyHeld) {
      platform().message_box(kAppTitle, "Ruvella已經開著了，請切換到那個視窗。");
      // Once the box is dismissed: raised before, the window would cover it.
      if (hooks.raise_running_copy) hooks.raise_running_copy(window.title);
      return 0;
    }
  }

  WindowSize size = parse_window_size(option_value(args, "--size"));
  window.width = size.width;
  window.height = size.height;
  if (mobile_layout()) window.min_width = window.min_height = 300;
  window.always_on_top = launch.shot.has_value();
  window.fit_work_area = !launch.shot.has_value();
  window.icon = make_icon();

  RunEnd run = runner(window, launch, where.data_path);
  // Released before any box: a box left open must not make the next start
  // believe the program still runs.
  lock.handle.reset();
  if (run.failure) {
    std::string text = "畫面開不起來：" + run.failure->message;
    if (run.graphics_failure)
      text += "\n\n這台電腦的顯示卡驅動可能不支援 OpenGL，請更新顯示卡驅動。";
    platform().message_box(kAppTitle, text);
    return 1;
  }
  return run.shot_failed ? 1 : 0;
}

}  // namespace kv
