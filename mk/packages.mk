# The Debian packages this project needs, in one place.  `make deps` (and so
# `make run` and `make test`) installs whichever of them are missing, and
# tools/check-packages proves the list covers every header and tool we use.
BUILD_PACKAGES := g++ cmake ninja-build make pkg-config libncurses-dev console-setup-linux libsdl2-dev libx11-dev libasound2-dev libpng-dev libspeechd-dev libdbus-1-dev
TEST_PACKAGES  := googletest libgtest-dev libgmock-dev libvterm-dev clang-14 libclang-rt-14-dev ncurses-bin ncurses-term xvfb xdotool desktop-file-utils dbus-daemon
BENCH_PACKAGES := dialog bsdgames
DOCS_PACKAGES  := xterm xvfb x11-apps imagemagick xdotool xfonts-base fonts-dejavu-core
# The browser edition (`make web`) and its tests in headless Chromium; npm
# fetches the tests' pinned puppeteer-core (tests/web/package-lock.json).
# The page carries pako's inflater for browsers that cannot inflate; terser
# minifies the page's loader.
WEB_PACKAGES   := emscripten chromium nodejs npm node-pako node-terser
# `make deb` and its checks: the Debian packages' build, lintian, and the
# validators of the launcher and the metainfo; with the build packages, what
# debian/control asks for to build the packages with their tests (and
# build-essential, which dpkg-buildpackage always requires).
DEB_PACKAGES   := build-essential debhelper dpkg-dev lintian appstream appstream-compose desktop-file-utils libgtest-dev libgmock-dev libvterm-dev
