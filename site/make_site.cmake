# Writes the site: the page with the manifest and the service worker's
# registration put into its head, the manifest, the icons, and the service
# worker, whose cache is named after the version and the files' contents,
# so that any change is a new cache that replaces the old one.
#
#   cmake -DPAGE=sumwise.html -DICONS=ICON_ROOT -DSCREENSHOT=docs/window.png -DSOURCE=site/ -DOUT=DIR
#         -DVERSION=1.0.0 -P make_site.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/icons)

file(READ ${PAGE} page)
file(READ ${SOURCE}/head.html head)
string(FIND "${page}" "</head>" at)
if(at LESS 0)
  message(FATAL_ERROR "${PAGE} has no </head>")
endif()
string(SUBSTRING "${page}" 0 ${at} before)
string(SUBSTRING "${page}" ${at} -1 after)
file(WRITE ${OUT}/index.html "${before}${head}${after}")

file(COPY_FILE ${SOURCE}/manifest.webmanifest ${OUT}/manifest.webmanifest)
# The screenshot the AppStream metainfo names, as the project's home (this
# site) publishes it; the service worker does not keep it.
file(COPY_FILE ${SCREENSHOT} ${OUT}/window.png)
set(digests)
foreach(size 48 64 128 256)
  file(COPY_FILE ${ICONS}/${size}x${size}/apps/sumwise-window.png ${OUT}/icons/${size}.png)
  file(SHA256 ${OUT}/icons/${size}.png d)
  string(APPEND digests ${d})
endforeach()
foreach(f index.html manifest.webmanifest)
  file(SHA256 ${OUT}/${f} d)
  string(APPEND digests ${d})
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 12 digest)

file(READ ${SOURCE}/sw.js worker)
string(REPLACE "@CACHE@" "sumwise-${VERSION}-${digest}" worker "${worker}")
file(WRITE ${OUT}/sw.js "${worker}")
