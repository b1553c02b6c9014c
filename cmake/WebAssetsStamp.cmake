# Script mode (cmake -P): rewrites STAMP when the files under DIR (names and
# contents) differ from the last run, so the web program relinks, and packs
# the files again, exactly when the assets changed. Files may come and go
# between runs without breaking the build.
file(GLOB_RECURSE files RELATIVE "${DIR}" "${DIR}/*")
list(SORT files)
set(summary "")
foreach(f ${files})
  file(SHA256 "${DIR}/${f}" h)
  string(APPEND summary "${f} ${h}\n")
endforeach()
string(SHA256 digest "${summary}")
if(EXISTS "${STAMP}")
  file(READ "${STAMP}" old)
  if(old STREQUAL digest)
    return()
  endif()
endif()
file(WRITE "${STAMP}" "${digest}")
