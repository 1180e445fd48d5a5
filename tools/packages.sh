# The Debian packages the project needs, by purpose. Sourced by ./play and ./check.
build_packages=(cmake g++ ninja-build pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev
                libcli11-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
test_packages=(libgtest-dev libbenchmark-dev clang libclang-rt-dev python3
               xvfb xdotool x11-apps imagemagick dosbox nasm desktop-file-utils
               libx11-dev libxtst-dev)
