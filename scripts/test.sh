#!/usr/bin/env bash
# Installs what is needed, builds every test twice (plain, and with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs them all; then
# builds the threaded tests (the board preview and player, the sound player
# and the speech program, the saves written in parts, the route file's depth
# check) with ThreadSanitizer and runs those.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DRE_BUILD_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 300)
}

echo "== Tests =="
run_suite build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DRE_SANITIZE=ON
echo "== Threaded tests under ThreadSanitizer =="
# Only the test programs that hold threaded tests are built. GStreamer and
# GLib are not instrumented: scripts/tsan.supp silences those libraries only.
cmake -S . -B build-tsan -G Ninja -DRE_BUILD_TESTS=ON -DRE_BUILD_GUI=OFF -DRE_TSAN=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-tsan -j "$jobs" --target boards_tests media_tests model_tests compiler_tests
supp="$PWD/scripts/tsan.supp"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$supp" \
  ctest --output-on-failure -j "$jobs" --timeout 300 --no-tests=error \
  -R '^(FontReloadTest|VisStringThread|VisStringPreview|PlayerTest|PlayerDelay|PlaySoundTest|MediaGraphTest|TtsTest)\.|^SafeFileParts\.|^RouteFile\.(SaveThenLoad|LongCyrillic|BrokenScript|ScriptsKept|NestingTooDeep)|^BusStopsDB\.SaveThenLoad|^RouteRecords\.ListingsTakenAhead|^SmartDir\.(Queued|AFlushThatFailed)|^MediumTest\.(AFailedFlush|AfterAFailedFlush|ACompileThatWritesNothing)|^SampleInUse\.|^SampleKilled\.FileThat|^SampleWarm\.|^Sample/GoldenTest\.SampleProjectCompilesToTheKeptTree/colour')
