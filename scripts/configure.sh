# Sourced by the build scripts: configure DIR [cmake options...] configures
# the build folder DIR with Ninja, or, when DIR was configured before, with
# whatever generator it was configured with.
configure() {
  local dir="$1"
  shift
  if [ -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "$@"
  else
    cmake -S . -B "$dir" -G Ninja "$@"
  fi
}
