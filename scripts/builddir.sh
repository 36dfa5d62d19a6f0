# Sourced by the build scripts. A build folder copied or moved with its checkout still holds the
# CMake configuration of the folder it was made in: CMake refuses that cache on every run, and
# what it would build are the old folder's sources. forget_foreign_build DIR drops such a
# configuration (the cache and CMake's own files), so the folder is configured afresh here.
forget_foreign_build() {
  local dir="$1" cache="$1/CMakeCache.txt"
  [ -f "$cache" ] || return 0
  local made_for src_dir here
  made_for="$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$cache")"
  src_dir="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")"
  here="$(cd "$dir" && pwd -P)"
  if [ "$(realpath -m "$made_for")" = "$here" ] && [ "$(realpath -m "$src_dir")" = "$(cd "$dir/.." && pwd -P)" ]; then
    return 0
  fi
  echo "$dir was configured for $made_for; configuring it afresh for $here" >&2
  rm -rf "$cache" "$dir/CMakeFiles"
}
