# Sourced by the window benchmarks: starts a virtual X server of their own
# (Xvfb picks a free display and reports it through -displayfd) with software
# OpenGL, and exports DISPLAY. Sets xvfb_pid for the caller's clean-up.
# Usage: kv_start_xvfb <scratch folder>
kv_start_xvfb() {
  local scratch=$1
  exec 3<> "$scratch/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.05
  done
  export DISPLAY=:$(head -n1 "$scratch/display")
  export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
}
