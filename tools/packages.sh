# The Debian packages the project needs, by purpose. Sourced by ./play and ./check.
build_packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev)
test_packages=(libgtest-dev libbenchmark-dev clang libclang-rt-dev python3
               xvfb xdotool x11-apps imagemagick)
