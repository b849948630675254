# The Debian packages this project needs, in one place.  `make deps` (and so
# `make run` and `make test`) installs whichever of them are missing, and
# tools/check-packages proves the list covers every header and tool we use.
BUILD_PACKAGES := g++ cmake ninja-build make pkg-config libncurses-dev
TEST_PACKAGES  := googletest libgtest-dev libgmock-dev libvterm-dev clang-14 libclang-rt-14-dev ncurses-bin
BENCH_PACKAGES := dialog bsdgames
DOCS_PACKAGES  := xterm xvfb x11-apps imagemagick xdotool xfonts-base fonts-dejavu-core
