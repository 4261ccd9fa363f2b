# Run by the web_site target (cmake -P): copies the page, the art, the udev
# rule and the modules into SITE, then writes SITE/sw.js from sw.js.in with
# the list of every file it copied and a version that changes with any
# file's bytes, so a browser replaces its cached copy when the site changes.
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE}/js ${SITE}/css ${SITE}/art)
file(COPY ${SOURCE}/manifest.webmanifest DESTINATION ${SITE})
file(COPY ${SOURCE}/css/ DESTINATION ${SITE}/css)
file(GLOB scripts ${SOURCE}/js/*.js)
file(COPY ${scripts} DESTINATION ${SITE}/js)
if(MODULES)
  file(COPY ${MODULES} DESTINATION ${SITE}/wasm)
endif()

# The page's modules and the core's are fetched at once rather than one
# import level after another; the virtual servo's only when it is plugged.
file(GLOB preloaded RELATIVE ${SITE} ${SITE}/js/*.js ${SITE}/wasm/*.mjs ${SITE}/wasm/*.wasm)
list(FILTER preloaded EXCLUDE REGEX "virtual|emulator")
set(links "")
foreach(f IN LISTS preloaded)
  if(f MATCHES "\\.wasm$")
    string(APPEND links "<link rel=\"preload\" href=\"${f}\" as=\"fetch\" type=\"application/wasm\" crossorigin>\n")
  else()
    string(APPEND links "<link rel=\"modulepreload\" href=\"${f}\">\n")
  endif()
endforeach()
file(READ ${SOURCE}/index.html page)
string(REPLACE "<!-- @PRELOADS@ -->\n" "${links}" page "${page}")
file(WRITE ${SITE}/index.html "${page}")
# The artwork names the window's display face; Qt maps it to a stand-in
# (app/theme.cpp), a browser needs the stand-ins in the SVG itself: the same
# ones as the page's CSS (--display).
foreach(art IN LISTS ART)
  get_filename_component(name ${art} NAME)
  file(READ ${art} svg)
  string(REPLACE "font-family=\"Agency FB\""
         "font-family=\"'Agency FB', 'Liberation Sans Narrow', 'Arial Narrow', 'DejaVu Sans Condensed', sans-serif\""
         svg "${svg}")
  file(WRITE ${SITE}/art/${name} "${svg}")
endforeach()
file(COPY ${RULES} DESTINATION ${SITE})

file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(SORT files)
set(hashes "")
set(entries "  './',\n")
foreach(f IN LISTS files)
  file(SHA256 ${SITE}/${f} hash)
  string(APPEND hashes "${f} ${hash}\n")
  string(APPEND entries "  './${f}',\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
set(SITE_FILES "${entries}")
configure_file(${SOURCE}/sw.js.in ${SITE}/sw.js @ONLY)
