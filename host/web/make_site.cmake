# Assembles the site folder, the page's files, its icons, its screenshot and the program:
#   cmake -DSITE=dir -DSTAMP=file -DPAGE=dir -DICONS=dir -DSCREENSHOT=png
#         -DPROGRAM=path-without-extension -P this.
# Files named *.in are filled in with the build's version (a fingerprint of every input) and
# the program's size; the service worker last, with the SHA-256 of every other file, so that it
# keeps exactly this build's files. Each file that compresses is written beside itself
# precompressed (.gz, gzip -9 -n; .br, brotli) for servers that send those.
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
file(GLOB page_files ${PAGE}/* ${ICONS}/*)
set(fingerprint "")
foreach(input ${PROGRAM}.js ${PROGRAM}.wasm ${SCREENSHOT} ${page_files})
  file(SHA256 ${input} hash)
  string(APPEND fingerprint ${hash})
endforeach()
string(SHA256 version "${fingerprint}")
string(SUBSTRING ${version} 0 16 BUILD_VERSION)
file(SIZE ${PROGRAM}.wasm PROGRAM_BYTES)

file(COPY ${PROGRAM}.js ${PROGRAM}.wasm DESTINATION ${SITE})
file(COPY_FILE ${SCREENSHOT} ${SITE}/screenshot-wide.png)
set(worker_template "")
foreach(page_file ${page_files})
  get_filename_component(name ${page_file} NAME)
  if(name STREQUAL "sw.js.in")
    set(worker_template ${page_file})
  elseif(name MATCHES "\\.in$")
    string(REGEX REPLACE "\\.in$" "" name ${name})
    configure_file(${page_file} ${SITE}/${name} @ONLY)
  else()
    file(COPY ${page_file} DESTINATION ${SITE})
  endif()
endforeach()

# What the service worker keeps offline: the page's own address (its index.html) and every file
# of the site, each with the hash its content must have.
file(GLOB site_files RELATIVE ${SITE} ${SITE}/*)
list(SORT site_files)
file(SHA256 ${SITE}/index.html hash)
set(SITE_FILES "['./', '${hash}']")
foreach(name ${site_files})
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND SITE_FILES ",\n  ['${name}', '${hash}']")
endforeach()
configure_file(${worker_template} ${SITE}/sw.js @ONLY)

find_program(GZIP gzip REQUIRED)
find_program(BROTLI brotli REQUIRED)
file(GLOB compressible ${SITE}/*.js ${SITE}/*.wasm ${SITE}/*.html ${SITE}/*.css ${SITE}/*.svg
     ${SITE}/*.webmanifest)
foreach(path ${compressible})
  execute_process(COMMAND ${GZIP} -9 -n -k -f ${path} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${BROTLI} -q 11 -k -f ${path} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(TOUCH ${STAMP})
