# Run by the web_site target (cmake -P): copies the page, the art, the udev
# rule and the modules into SITE, bundles the page (bundle.mjs), then writes
# SITE/sw.js from sw.js.in with the list of every file in the site and a
# version that changes with any file's bytes, so a browser replaces its
# cached copy when the site changes.
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE}/js ${SITE}/css ${SITE}/art ${SITE}/wasm)
file(COPY ${SOURCE}/index.html ${SOURCE}/manifest.webmanifest DESTINATION ${SITE})
file(COPY ${SOURCE}/css/ DESTINATION ${SITE}/css)
file(GLOB scripts ${SOURCE}/js/*.js)
file(COPY ${scripts} DESTINATION ${SITE}/js)
if(MODULES)
  file(COPY ${MODULES} DESTINATION ${SITE}/wasm)
endif()
file(COPY ${RULES} DESTINATION ${SITE})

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

execute_process(COMMAND ${NODE} ${SOURCE}/bundle.mjs ${SITE} COMMAND_ERROR_IS_FATAL ANY)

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
