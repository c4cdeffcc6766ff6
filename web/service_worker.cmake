# cmake -DWWW=FOLDER -DTEMPLATE=service-worker.js.in -P service_worker.cmake
# Writes FOLDER/service-worker.js from the template: the list of the folder's files it keeps,
# and the build's name, a hash of their contents (so every change of a file is a new worker).
file(GLOB files RELATIVE ${WWW} ${WWW}/*)
list(REMOVE_ITEM files service-worker.js)
list(SORT files)
set(hashes "")
set(quoted "")
foreach(file IN LISTS files)
    file(SHA256 ${WWW}/${file} hash)
    string(APPEND hashes "${file} ${hash}\n")
    list(APPEND quoted "'${file}'")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 BUILD)
list(JOIN quoted ", " FILES)
configure_file(${TEMPLATE} ${WWW}/service-worker.js @ONLY)
