# The Debian packages this project needs, in one place.  `make deps` (and so
# `make run` and `make test`) installs whichever of them are missing, and
# tools/check-packages proves the list covers every header and tool we use.
BUILD_PACKAGES := g++ cmake ninja-build make pkg-config libncurses-dev console-setup-linux libsdl2-dev libx11-dev libasound2-dev libpng-dev
TEST_PACKAGES  := googletest libgtest-dev libgmock-dev libvterm-dev clang-14 libclang-rt-14-dev ncurses-bin xvfb xdotool desktop-file-utils
BENCH_PACKAGES := dialog bsdgames
DOCS_PACKAGES  := xterm xvfb x11-apps imagemagick xdotool xfonts-base fonts-dejavu-core
# The browser edition (`make web`) and its tests in headless Chromium; npm
# fetches the tests' pinned puppeteer-core (tests/web/package-lock.json).
WEB_PACKAGES   := emscripten chromium nodejs npm
