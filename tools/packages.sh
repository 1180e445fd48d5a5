# The Debian packages the project needs, by purpose. Sourced by ./play, ./check and bench/run-all.

# To build the game and its runner (./play), the runner's video output included.
build_packages=(cmake g++ ninja-build pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev
                libcli11-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
                libcpp-httplib-dev libboost1.81-dev libsqlite3-dev libpq-dev libssl-dev)

# To build and run every test (./check): the test and benchmark libraries (./check builds the
# benchmarks, bench/run-all runs them), clang for the fuzzers, the X server and tools that drive
# the window, ffmpeg to decode its clips, the PostgreSQL server that the score board's tests
# start, the tools that build and check the install and the Debian packages, and clang-format for
# the sources' layout.
test_packages=(libgtest-dev libbenchmark-dev clang libclang-rt-dev python3 xvfb xdotool x11-apps
               ffmpeg desktop-file-utils appstream dpkg-dev debhelper lintian groff-base postgresql
               clang-format)

# Only to run the benchmarks (bench/run-all): the X test extension of the key-to-photon probe,
# the PC emulator with its assembler and a screenshot tool for the side-by-side comparison, and
# GNU time for the video benchmark's CPU and memory figures.
bench_packages=(libx11-dev libxtst-dev dosbox nasm imagemagick time)

# The browser's build and its tests (./play --web, ./check): Emscripten, Chromium, brotli (the site
# is precompressed as it is built); node and npm (for playwright-core) from Debian only where the
# machine has none of its own.
web_packages=(emscripten chromium python3 brotli)
command -v npm >/dev/null 2>&1 || web_packages+=(nodejs npm)
