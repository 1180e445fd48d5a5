# The Debian packages the project needs, by purpose. Sourced by ./play and ./check.
build_packages=(cmake g++ ninja-build pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev
                libcli11-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
test_packages=(libgtest-dev libbenchmark-dev clang libclang-rt-dev python3
               xvfb xdotool x11-apps imagemagick dosbox nasm desktop-file-utils
               libx11-dev libxtst-dev)
# The browser's build and its tests: Emscripten and Chromium; node and npm (for playwright-core)
# from Debian only where the machine has none of its own.
web_packages=(emscripten chromium python3)
command -v npm >/dev/null 2>&1 || web_packages+=(nodejs npm)
