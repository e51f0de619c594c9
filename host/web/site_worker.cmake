# cmake -DSITE=FOLDER -DTEMPLATE=service-worker.js -P site_worker.cmake:
# writes FOLDER/service-worker.js from the template, with every file of the
# site (the worker itself aside) and a version made of their contents.
file(GLOB_RECURSE found RELATIVE ${SITE} ${SITE}/*)
list(SORT found)
set(files "\"./\"")
set(sums "")
foreach(f IN LISTS found)
  if(f STREQUAL "service-worker.js" OR f MATCHES "^icons/[0-9]+x[0-9]+/")
    continue()
  endif()
  file(SHA256 ${SITE}/${f} sum)
  string(APPEND sums "${f} ${sum}\n")
  string(APPEND files ", \"${f}\"")
endforeach()
string(SHA256 all "${sums}")
string(SUBSTRING ${all} 0 16 VERSION)
set(FILES ${files})
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
