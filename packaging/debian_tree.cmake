# Run by CPack on the staged tree before it is packed (CPACK_PRE_BUILD_SCRIPTS):
# what Debian's policy asks of a package beside `make install`'s tree.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(share "${root}/usr/share")
set(packaging "${CPACK_TAVRI_PACKAGING_DIR}")

# Man pages and the changelog compressed, at the highest level, without
# the time in the gzip header (the same bytes every build).
function(gzip_file file)
  execute_process(COMMAND gzip -9 -n -f "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()
file(GLOB pages "${share}/man/man1/*.1")
foreach(page IN LISTS pages)
  gzip_file("${page}")
endforeach()
file(COPY "${packaging}/changelog" DESTINATION "${share}/doc/tavri")
gzip_file("${share}/doc/tavri/changelog")
file(COPY "${packaging}/copyright" DESTINATION "${share}/doc/tavri")
# The licence is in the copyright file.
file(REMOVE "${share}/doc/tavri/LICENSE")
